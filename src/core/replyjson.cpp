#include "replyjson.h"

#include "replynumber.h"

#include <QChar>
#include <QVarLengthArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

namespace ReplyJson {

namespace {

// Deeper documents are left to Qt's parser (which has its own limit).
constexpr int maxDepth = 256;
// The keys of a reply's rows come again in every row: each distinct key
// (up to this many) is made once per reply and shared by every row.
constexpr size_t maxSharedKeys = 256;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Code points Qt's decoders may treat in their own way: left to Qt's parser.
bool isNonCharacter(char32_t cp)
{
    return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
}

// The length of the well-formed UTF-8 sequence at `p` (shortest form, no
// surrogates, at most U+10FFFF, no noncharacter), or 0.
int utf8Length(const char *p, const char *end)
{
    const auto *s = reinterpret_cast<const unsigned char *>(p);
    const qsizetype left = end - p;
    const auto cont = [&](int i) { return i < left && (s[i] & 0xC0) == 0x80; };
    const unsigned char b = s[0];
    char32_t cp = 0;
    int n = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        if (!cont(1))
            return 0;
        return 2; // U+0080..U+07FF hold no noncharacter
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((b == 0xE0 && s[1] < 0xA0) || (b == 0xED && s[1] > 0x9F))
            return 0;
        cp = (char32_t(b & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | char32_t(s[2] & 0x3F);
        n = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((b == 0xF0 && s[1] < 0x90) || (b == 0xF4 && s[1] > 0x8F))
            return 0;
        cp = (char32_t(b & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6)
            | char32_t(s[3] & 0x3F);
        n = 4;
    } else {
        return 0;
    }
    return isNonCharacter(cp) ? 0 : n;
}

class Reader
{
public:
    Reader(const char *begin, const char *end)
        : m_p(begin)
        , m_end(end)
    {
    }

    bool document(QVariant *out)
    {
        skipSpace();
        if (m_p == m_end || (*m_p != '{' && *m_p != '['))
            return false;
        if (!value(out, 0))
            return false;
        skipSpace();
        return m_p == m_end;
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool literal(const char *word, qsizetype length)
    {
        if (m_end - m_p < length || std::memcmp(m_p, word, size_t(length)) != 0)
            return false;
        m_p += length;
        return true;
    }

    template <typename Container>
    bool container(QVariant *out, int depth, bool (Reader::*read)(Container *, int))
    {
        if (depth >= maxDepth)
            return false;
        Container items;
        if (!(this->*read)(&items, depth + 1))
            return false;
        *out = QVariant(std::move(items));
        return true;
    }

    bool value(QVariant *out, int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return container<QVariantMap>(out, depth, &Reader::object);
        case '[':
            return container<QVariantList>(out, depth, &Reader::array);
        case '"': {
            QString text;
            if (!string(&text, &m_texts))
                return false;
            *out = QVariant(std::move(text));
            return true;
        }
        case 't':
            if (!literal("true", 4))
                return false;
            *out = QVariant(true);
            return true;
        case 'f':
            if (!literal("false", 5))
                return false;
            *out = QVariant(false);
            return true;
        case 'n':
            if (!literal("null", 4))
                return false;
            *out = QVariant::fromValue(nullptr);
            return true;
        default:
            return number(out);
        }
    }

    // Past the opening bracket; true when the container closes at once.
    bool opensEmpty(char close)
    {
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == close) {
            ++m_p;
            return true;
        }
        return false;
    }

    enum class After { More, Closed, Bad };

    // After an item: a comma (more to come) or the closing bracket.
    After afterItem(char close)
    {
        skipSpace();
        if (m_p == m_end)
            return After::Bad;
        if (*m_p == ',') {
            ++m_p;
            skipSpace();
            return After::More;
        }
        if (*m_p != close)
            return After::Bad;
        ++m_p;
        return After::Closed;
    }

    bool object(QVariantMap *map, int depth)
    {
        if (opensEmpty('}'))
            return true;
        QVarLengthArray<std::pair<QString, QVariant>, 32> members;
        for (;;) {
            if (m_p == m_end || *m_p != '"')
                return false;
            QString key;
            if (!string(&key, &m_keys))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            skipSpace();
            QVariant item;
            if (!value(&item, depth))
                return false;
            members.emplace_back(std::move(key), std::move(item));
            const After after = afterItem('}');
            if (after == After::Bad)
                return false;
            if (after == After::Closed)
                break;
        }
        const QVarLengthArray<int, 32> *order = sortedOrder(members);
        if (!order)
            return false; // a key twice: which one counts is Qt's to say
        std::map<QString, QVariant> sorted;
        for (const int i : *order)
            sorted.emplace_hint(sorted.end(), std::move(members[i].first), std::move(members[i].second));
        *map = QVariantMap(std::move(sorted));
        return true;
    }

    // The members of an object in key order, as places in `members`; null
    // when a key comes twice. The rows of a reply give their keys in one
    // order, and share the keys themselves: a row whose keys are those of
    // the row before, in the same order, takes that row's order as it is.
    const QVarLengthArray<int, 32> *sortedOrder(const QVarLengthArray<std::pair<QString, QVariant>, 32> &members)
    {
        bool same = members.size() == m_lastKeys.size();
        for (qsizetype i = 0; same && i < members.size(); ++i)
            same = members[i].first.constData() == m_lastKeys[i] && members[i].first.data_ptr().isMutable();
        if (same)
            return &m_lastOrder;
        m_lastOrder.resize(members.size());
        for (qsizetype i = 0; i < members.size(); ++i)
            m_lastOrder[i] = int(i);
        std::sort(m_lastOrder.begin(), m_lastOrder.end(),
                  [&](int a, int b) { return members[a].first < members[b].first; });
        m_lastKeys.clear();
        for (qsizetype i = 1; i < m_lastOrder.size(); ++i) {
            if (members[m_lastOrder[i - 1]].first == members[m_lastOrder[i]].first)
                return nullptr;
        }
        for (const auto &member : members)
            m_lastKeys.append(member.first.constData());
        return &m_lastOrder;
    }

    bool array(QVariantList *list, int depth)
    {
        if (opensEmpty(']'))
            return true;
        for (;;) {
            QVariant item;
            if (!value(&item, depth))
                return false;
            list->append(std::move(item));
            const After after = afterItem(']');
            if (after != After::More)
                return after == After::Closed;
        }
    }

    // Plain bytes up to a quote, a backslash or a control character;
    // false on malformed UTF-8.
    bool plainRun(const char **start, bool *ascii)
    {
        *start = m_p;
        *ascii = true;
        while (m_p < m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"' || c == '\\' || c < 0x20)
                return true;
            if (c < 0x80) {
                ++m_p;
                continue;
            }
            const int n = utf8Length(m_p, m_end);
            if (n == 0)
                return false;
            *ascii = false;
            m_p += n;
        }
        return true;
    }

    static QString textOf(const char *start, const char *end, bool ascii)
    {
        const qsizetype size = end - start;
        return ascii ? QString::fromLatin1(start, size) : QString::fromUtf8(start, size);
    }

    bool hex4(char16_t *unit)
    {
        if (m_end - m_p < 4)
            return false;
        char16_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_p[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= char16_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= char16_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= char16_t(c - 'A' + 10);
            else
                return false;
        }
        m_p += 4;
        *unit = v;
        return true;
    }

    using SharedTexts = std::unordered_map<std::string_view, QString>;

    bool string(QString *out, SharedTexts *shared = nullptr)
    {
        ++m_p; // the opening quote
        const char *start = nullptr;
        bool ascii = true;
        if (!plainRun(&start, &ascii) || m_p == m_end)
            return false;
        if (*m_p == '"') {
            if (shared) {
                // The bytes stay where they are while the reply is read.
                const std::string_view bytes(start, size_t(m_p - start));
                const auto known = bytes.size() <= 16 ? shared->find(bytes) : shared->end();
                if (known != shared->end()) {
                    *out = known->second;
                } else {
                    *out = textOf(start, m_p, ascii);
                    if (shared->size() < maxSharedKeys && bytes.size() <= 16)
                        shared->emplace(bytes, *out);
                }
            } else {
                *out = textOf(start, m_p, ascii);
            }
            ++m_p;
            return true;
        }
        // Escapes: put the text together bit by bit.
        QString text = textOf(start, m_p, ascii);
        while (m_p < m_end) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                *out = std::move(text);
                return true;
            }
            if (c < 0x20)
                return false;
            if (c != '\\') {
                if (!plainRun(&start, &ascii))
                    return false;
                text += textOf(start, m_p, ascii);
                continue;
            }
            if (++m_p == m_end)
                return false;
            switch (*m_p++) {
            case '"': text += QLatin1Char('"'); break;
            case '\\': text += QLatin1Char('\\'); break;
            case '/': text += QLatin1Char('/'); break;
            case 'b': text += QLatin1Char('\b'); break;
            case 'f': text += QLatin1Char('\f'); break;
            case 'n': text += QLatin1Char('\n'); break;
            case 'r': text += QLatin1Char('\r'); break;
            case 't': text += QLatin1Char('\t'); break;
            case 'u': {
                char16_t unit = 0;
                if (!hex4(&unit))
                    return false;
                if (QChar::isHighSurrogate(unit)) {
                    char16_t low = 0;
                    if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                        return false;
                    m_p += 2;
                    if (!hex4(&low) || !QChar::isLowSurrogate(low))
                        return false;
                    if (isNonCharacter(QChar::surrogateToUcs4(unit, low)))
                        return false;
                    text += QChar(unit);
                    text += QChar(low);
                } else if (QChar::isLowSurrogate(unit) || isNonCharacter(unit)) {
                    return false;
                } else {
                    text += QChar(unit);
                }
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool number(QVariant *out)
    {
        const char *start = m_p;
        if (*m_p == '-')
            ++m_p;
        if (m_p == m_end)
            return false;
        if (*m_p == '0') {
            ++m_p;
            if (m_p < m_end && isDigit(*m_p))
                return false;
        } else if (*m_p >= '1' && *m_p <= '9') {
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        } else {
            return false;
        }
        bool integral = true;
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p < m_end && isDigit(*m_p))
                ++m_p;
        }
        // As Qt's parser: a number written whole that fits is an integer;
        // any other is read as a double, which is kept as an integer too
        // when it is whole and within the integers' range.
        if (integral) {
            qlonglong whole = 0;
            const auto read = std::from_chars(start, m_p, whole);
            if (read.ec == std::errc() && read.ptr == m_p) {
                *out = QVariant(whole);
                return true;
            }
            // Past 64 bits a double would lose digits, and such numbers are
            // ids (documents, users): they are kept as their digits. Every
            // number reader takes texts too.
            if (read.ec == std::errc::result_out_of_range) {
                *out = QVariant(QString::fromLatin1(start, m_p - start));
                return true;
            }
        }
        double d = 0;
        const auto read = std::from_chars(start, m_p, d);
        if (read.ptr != m_p)
            return false;
        // Past double's range one way or the other ("1e400", "1e-400"): Qt's
        // parser would refuse the whole reply for it, and every record with
        // it. It reads as the number readers read such a text: infinity or
        // zero of its sign.
        if (read.ec == std::errc::result_out_of_range)
            d = ReplyNumber::doubleFromText(QString::fromLatin1(start, m_p - start));
        else if (read.ec != std::errc() || !std::isfinite(d))
            return false;
        if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            *out = QVariant(qlonglong(d));
        else
            *out = QVariant(d);
        return true;
    }

    const char *m_p;
    const char *m_end;
    SharedTexts m_keys;
    SharedTexts m_texts;
    // The keys of the last object read, where their texts lie, and their
    // order.
    QVarLengthArray<const QChar *, 32> m_lastKeys;
    QVarLengthArray<int, 32> m_lastOrder;
};

} // namespace

std::optional<QVariant> read(const QByteArray &bytes)
{
    QVariant out;
    Reader reader(bytes.constData(), bytes.constData() + bytes.size());
    if (!reader.document(&out))
        return std::nullopt;
    return out;
}

} // namespace ReplyJson
