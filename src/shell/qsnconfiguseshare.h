#pragma once

#include "core/trkmodel.h"

#include <QUrl>

// Registers the outside service clients once at launch: the share and
// social-login client (service app key; WeChat, QQ and Weibo credentials)
// and the analytics client; and hands the share client the incoming URLs
// and the becoming-active event it needs later. Keys come from the
// settings ([keys]), never from code.
class QSNConfiguseShare : public TRKModel
{
    Q_OBJECT
public:
    static QSNConfiguseShare *configuseManager();

    void configuseSDK();
    // The share service client's answer for `url`.
    bool handleOpenURL(const QUrl &url);
    void become();

private:
    using TRKModel::TRKModel;
};
