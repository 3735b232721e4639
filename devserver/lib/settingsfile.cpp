/*
 * Builds the text of a settings file from an INI source so that every address the app uses points
 * at the loopback server on one port. The source is read from a given or built-in path, or from
 * the embedded kFallback copy if that path cannot be read. makeSettingsIni walks the source line
 * by line and tracks the current section. It copies section headers, comments and lines without
 * "=" unchanged, and rewrites each key's value by one of three rules chosen by section and key.
 * pointUrlAt does the rewriting of full URLs.
 */
#include "settingsfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#ifndef QH_DEFAULTS_INI
#define QH_DEFAULTS_INI "config/defaults.ini"
#endif

namespace qh::dev {

namespace {

// Used when the shipped file cannot be read, so the app still finds us.
const char *const kFallback = R"([service]
content=http://127.0.0.1:8765/
account=http://127.0.0.1:8765
appweb=http://127.0.0.1:8765/
webhome=http://127.0.0.1:8765/
probe=http://127.0.0.1:8765/

[epaper]
host=127.0.0.1:8765

[wallet]
domain=127.0.0.1:8765
home=http://127.0.0.1:8765/wallet/
payhost=127.0.0.1:8765
)";

QString pointUrlAt(const QString &value, quint16 port)
{
    QUrl url(value.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("http://127.0.0.1:%1/").arg(port);
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    return url.toString();
}

} // namespace

QString shippedDefaultsFile()
{
    // The path comes from a compile-time macro that defaults to a relative path, so opening it
    // depends on the working directory.
    return QStringLiteral(QH_DEFAULTS_INI);
}

QString makeSettingsIni(quint16 port, const QString &defaultsFile)
{
    QString source;
    // An empty defaultsFile means the shipped file. A file that cannot be opened, for any reason,
    // silently switches the source to kFallback.
    QFile file(defaultsFile.isEmpty() ? shippedDefaultsFile() : defaultsFile);
    if (file.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(file.readAll());
    else
        source = QString::fromUtf8(kFallback);

    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(port);
    static const QRegularExpression loopback(QStringLiteral(R"((127\.0\.0\.1|localhost):\d+)"));

    QStringList out;
    out << QStringLiteral("; Written by the development server listening on http://%1/").arg(hostPort);
    QString section;
    const QStringList lines = source.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // Section names are stored trimmed, so "[ service ]" still counts as service.
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            out << line;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The comment test comes first, so a commented-out "key=value" line is kept verbatim.
        if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')) || eq < 0) {
            out << line;
            continue;
        }
        // Only the first "=" splits the line, so a value may itself contain "=". The rewritten
        // line drops any spacing around "=".
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        const QString full = section + QLatin1Char('/') + key;
        const bool isUrl = value.startsWith(QLatin1String("http://")) || value.startsWith(QLatin1String("https://"));
        // The rules are tried in order. Service URLs and wallet/home go through pointUrlAt. The
        // three host-only keys become plain host:port. Anything else only has loopback host:port
        // pairs swapped.
        if ((section == QLatin1String("service") || full == QLatin1String("wallet/home")) && isUrl)
            value = pointUrlAt(value, port);
        else if (full == QLatin1String("epaper/host") || full == QLatin1String("wallet/domain")
                 || full == QLatin1String("wallet/payhost"))
            value = hostPort;
        else
            value.replace(loopback, hostPort);
        out << key + QLatin1Char('=') + value;
    }
    // The source's final newline splits into an empty last line; dropping trailing blanks leaves
    // exactly one newline at the end.
    while (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace qh::dev
