#pragma once

// When the service no longer knows the session the app holds (a reply says
// "请先登录" to a request that carried it), the user is told once, the dead
// session is dropped, and the login is offered; after a login the page that
// asked reloads. Without it the pages that need a session came up blank or
// empty and nothing said why.
namespace QSNSessionNotice {
// Listens from now on; a second call does nothing.
void install();
} // namespace QSNSessionNotice
