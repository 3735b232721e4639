// The development server program: serves the sample data on 127.0.0.1 and
// writes a settings file that points the app at itself.
#include "devserver.h"
#include "runfolder.h"
#include "platform/base/stopsignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devserver"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Every signal whose default would end the server ends it through the
    // event loop instead, so that its settings folder, secrets and all,
    // goes with it: a closed terminal (SIGHUP), Ctrl+\\ (SIGQUIT), a reader
    // of its output that went away (SIGPIPE) as well as SIGTERM and SIGINT.
    if (!qh::quitOnStopSignals(app, {SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                                     SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT}))
        err << "devserver: cannot watch for the signals that end it; a stopped server leaves its temporary files\n";

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Development server of the news client (loopback only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1; 0 takes any free port."),
                                        QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption configOption(QStringLiteral("write-config"),
                                          QStringLiteral("Write the app's settings file (for --config) to FILE."),
                                          QStringLiteral("file"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Sample data folder."),
                                        QStringLiteral("dir"));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("Do not list requests."));
    const QCommandLineOption rtmpOption(QStringLiteral("rtmp"),
                                        QStringLiteral("RTMP server live channels push to (rtmp://127.0.0.1:PORT/live)."),
                                        QStringLiteral("url"));
    const QCommandLineOption accountsOption(
        QStringLiteral("keep-accounts"),
        QStringLiteral("Keep logins, the accounts made and what their users did in FILE, and start from what an "
                       "earlier run left there (one server at a time)."),
        QStringLiteral("file"));
    parser.addOptions({portOption, configOption, dataOption, quietOption, rtmpOption, accountsOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "devserver: --port wants a number from 0 to 65535\n";
        return 2;
    }

    qh::dev::DevServer server(parser.isSet(dataOption) ? QDir(parser.value(dataOption)).absolutePath()
                                                       : QStringLiteral(QH_DEVSERVER_DATA_DIR));
    if (!QFileInfo(server.dataDir()).isDir())
        err << "devserver: the data folder " << server.dataDir() << " is missing; only errors will be served\n";
    if (parser.isSet(rtmpOption))
        server.setRtmpBase(parser.value(rtmpOption));
    QString notKept;
    if (parser.isSet(accountsOption) && !server.keepAccountsIn(parser.value(accountsOption), &notKept)) {
        err << "devserver: cannot keep the accounts: " << notKept << "\n";
        return 1;
    }
    if (!server.listen(quint16(port))) {
        err << "devserver: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }

    // Announce first: whoever waits for the settings file reads this line next.
    out << "devserver listening on " << server.baseUrl() << "\n";
    out.flush();

    QString settingsFile = parser.value(configOption);
    // A folder of our own (0700) in the temp folder, so no other user can
    // read the secrets or put a file in the name's place; it goes when the
    // server does (killed, when the next one starts).
    std::unique_ptr<qh::dev::RunFolder> settingsFolder;
    if (settingsFile.isEmpty()) {
        settingsFolder = std::make_unique<qh::dev::RunFolder>();
        if (!settingsFolder->isValid()) {
            err << "devserver: cannot make a private folder for the settings file\n";
            return 1;
        }
        settingsFile = settingsFolder->filePath(QStringLiteral("devserver-%1.ini").arg(server.port()));
    }
    const bool written = server.writeSettings(settingsFile);
    if (written)
        out << "settings file for qinghe --config: " << QFileInfo(settingsFile).absoluteFilePath() << "\n";
    else
        err << "devserver: cannot write " << settingsFile << "\n";
    // The file holds partner secrets: it is named, never printed.
    out.flush();

    if (!parser.isSet(quietOption)) {
        QObject::connect(&server, &qh::dev::DevServer::requestReceived, &app, [](const QString &route) {
            // Routes only: fields may hold passwords and tokens.
            std::fprintf(stderr, "%s\n", route.toUtf8().constData());
        });
    }
    return app.exec();
}
