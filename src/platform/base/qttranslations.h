#pragma once

namespace qh {
// Qt's own texts (the file dialogs, the standard buttons) in Chinese like
// the rest of the app: installs Qt's zh_CN translations on the running
// application. False, with a warning, when the translation files are not
// installed (Debian: qt6-translations-l10n); the texts stay English then.
bool installQtTranslations();
} // namespace qh
