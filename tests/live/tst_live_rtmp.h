#pragma once

// The development RTMP server (nginx with the RTMP module) on free loopback
// ports for the life of the object, configured from the project's template.

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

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
        QFile templ(QStringLiteral(QH_RTMP_CONF_TEMPLATE));
        if (!templ.open(QIODevice::ReadOnly)) {
            m_problem = QStringLiteral("the RTMP server template is missing");
            return;
        }
        m_rtmpPort = freePort();
        m_httpPort = freePort();
        QString conf = QString::fromUtf8(templ.readAll());
        conf.replace(QStringLiteral("@DIR@"), m_dir.path());
        conf.replace(QStringLiteral("@RTMP_PORT@"), QString::number(m_rtmpPort));
        conf.replace(QStringLiteral("@HTTP_PORT@"), QString::number(m_httpPort));
        QFile out(m_dir.filePath(QStringLiteral("nginx.conf")));
        if (!out.open(QIODevice::WriteOnly) || out.write(conf.toUtf8()) < 0) {
            m_problem = QStringLiteral("cannot write the nginx settings");
            return;
        }
        out.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(nginx, {QStringLiteral("-p"), m_dir.path(), QStringLiteral("-c"), out.fileName()});
        if (!m_process.waitForStarted(5000)) {
            m_problem = QStringLiteral("nginx did not start");
            return;
        }
        // Ready once the statistics page answers.
        const bool up = QTest::qWaitFor([this] { return !statistics().isEmpty(); }, 10000);
        if (!up)
            m_problem = QStringLiteral("nginx did not answer: ") + QString::fromLocal8Bit(m_process.readAll());
    }
    ~RtmpServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    [[nodiscard]] bool isReady() const { return m_problem.isEmpty(); }
    [[nodiscard]] QString problem() const { return m_problem; }
    [[nodiscard]] QString pushBase() const { return QStringLiteral("rtmp://127.0.0.1:%1/live").arg(m_rtmpPort); }
    [[nodiscard]] quint16 rtmpPort() const { return m_rtmpPort; }

    // nginx's statistics page (XML); empty when it does not answer.
    [[nodiscard]] QByteArray statistics() const
    {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/stat").arg(m_httpPort))));
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 3000);
        const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return body;
    }
    // Whether a stream of that name is being published.
    [[nodiscard]] bool isPublishing(const QString &stream) const
    {
        const QByteArray stat = statistics();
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
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_rtmpPort = 0;
    quint16 m_httpPort = 0;
    QString m_problem;
};

} // namespace qh::test
