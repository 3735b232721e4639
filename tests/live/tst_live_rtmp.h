#pragma once

// The development RTMP server (nginx with the RTMP module) on free loopback
// ports for the life of the object, configured from the project's template.

#include "support/childprocess.h"
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace qh::test {

class RtmpServer
{
public:
    RtmpServer()
    {
        const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (nginx.isEmpty() || !QFile::exists(QStringLiteral("/usr/lib/nginx/modules/ngx_rtmp_module.so"))) {
            m_problem = QStringLiteral("nginx with the RTMP module is not installed");
            return;
        }
        m_installed = true;
        QFile templ(QStringLiteral(QH_RTMP_CONF_TEMPLATE));
        if (!templ.open(QIODevice::ReadOnly)) {
            m_problem = QStringLiteral("the RTMP server template is missing");
            return;
        }
        const QString conf = QString::fromUtf8(templ.readAll());
        // A probed port may be taken by another program before nginx binds
        // it: then other ports are probed.
        for (int attempt = 1; attempt <= 5; ++attempt) {
            if (start(nginx, conf))
                return;
            if (!m_output.contains("Address already in use"))
                break;
            qWarning("RtmpServer: a port was taken (attempt %d), trying others", attempt);
        }
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("nginx did not start: ") + QString::fromLocal8Bit(m_output);
    }
    ~RtmpServer() { stop(); }

    // False only where nginx or its RTMP module is missing: a server that is
    // installed and does not start is a failure, not a reason to skip.
    [[nodiscard]] bool isInstalled() const { return m_installed; }
    [[nodiscard]] bool isReady() const { return m_problem.isEmpty(); }
    [[nodiscard]] QString problem() const { return m_problem; }
    [[nodiscard]] QString pushBase() const { return QStringLiteral("rtmp://127.0.0.1:%1/live").arg(m_rtmpPort); }
    [[nodiscard]] quint16 rtmpPort() const { return m_rtmpPort; }

    // nginx's statistics page (XML); empty when it does not answer.
    [[nodiscard]] QByteArray statistics() const
    {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/stat").arg(m_httpPort))));
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000); // no answer is an empty page
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return body;
    }
    // Whether a stream of that name is being published; nothing when the
    // statistics page did not answer, so silence never reads as "stopped".
    [[nodiscard]] std::optional<bool> publishing(const QString &stream) const
    {
        const QByteArray stat = statistics();
        if (stat.isEmpty())
            return std::nullopt;
        const QByteArray tag = "<name>" + stream.toUtf8() + "</name>";
        const qsizetype at = stat.indexOf(tag);
        return at >= 0 && stat.indexOf("<publishing/>", at) >= 0;
    }

    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

private:
    bool start(const QString &nginx, QString conf)
    {
        m_rtmpPort = freePort();
        do
            m_httpPort = freePort();
        while (m_httpPort == m_rtmpPort);
        conf.replace(QStringLiteral("@DIR@"), m_dir.path());
        conf.replace(QStringLiteral("@RTMP_PORT@"), QString::number(m_rtmpPort));
        conf.replace(QStringLiteral("@HTTP_PORT@"), QString::number(m_httpPort));
        QFile out(m_dir.filePath(QStringLiteral("nginx.conf")));
        if (!out.open(QIODevice::WriteOnly) || out.write(conf.toUtf8()) < 0) {
            m_problem = QStringLiteral("cannot write the nginx settings");
            return false;
        }
        out.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        qh::test::endsWithTest(m_process);
        m_process.start(nginx, {QStringLiteral("-p"), m_dir.path(), QStringLiteral("-c"), out.fileName()});
        if (!m_process.waitForStarted(10000)) {
            m_problem = QStringLiteral("nginx did not start");
            return false;
        }
        // Up once the statistics page answers from this very process
        // (another server holding the port would give its own pid); a
        // port nginx cannot bind ends it after its own few tries.
        const QByteArray pid = "<pid>" + QByteArray::number(m_process.processId()) + "</pid>";
        const bool up = QTest::qWaitFor(
            [&] { return m_process.state() == QProcess::NotRunning || statistics().contains(pid); }, 30000);
        if (up && m_process.state() != QProcess::NotRunning)
            return true;
        stop();
        m_output = m_process.readAll();
        return false;
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_installed = false;
    quint16 m_rtmpPort = 0;
    quint16 m_httpPort = 0;
    QByteArray m_output;
    QString m_problem;
};

} // namespace qh::test
