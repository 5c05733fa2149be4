/*
 * Character filters and number readers for the edit boxes. The three char predicates are passed as
 * plain function pointers into typedTextAllowed and filterInputMethodEvent, so key presses and
 * input-method commits are checked against the same rule. leadingNumber scans the leading number
 * once. Both parseLeadingNumber and parseTypedNumber build on it.
 */
#include "controls/TextFilters.h"

#include <QByteArray>
#include <limits>

namespace kesmo {

bool numericCharAllowed(QChar c) {
    const char16_t u = c.unicode();
    // Control characters, including DEL, pass, so editing keys are never blocked by the filter.
    if (u < 0x20 || u == 0x7F)
        return true;
    return (u >= '0' && u <= '9') || u == '-' || u == '.';
}

bool frequencyCharAllowed(QChar c) {
    return numericCharAllowed(c) || c == u'k' || c == u'K';
}

bool singleByteCharAllowed(QChar c) {
    return c.unicode() <= 0xFF;
}

bool typedTextAllowed(const QString& text, bool (*allowed)(QChar)) {
    for (const QChar c : text) {
        if (!allowed(c))
            return false;
    }
    return true;
}

// Only the commit string is filtered, character by character. Its replacement range is copied
// unchanged, so the committed text still lands where the source event said.
void filterInputMethodEvent(const QInputMethodEvent& source, QInputMethodEvent& target,
                            bool (*allowed)(QChar)) {
    QString commit;
    for (const QChar c : source.commitString()) {
        if (allowed(c))
            commit.append(c);
    }
    target.setCommitString(commit, source.replacementStart(), source.replacementLength());
}

namespace {

// The leading number and where it ends; none when it holds no digit.
struct LeadingNumber {
    double value;
    qsizetype end;
};

std::optional<LeadingNumber> leadingNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto at = [&](qsizetype k) { return k < n ? text.at(k).unicode() : u'\0'; };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    // Leading whitespace is skipped, but start is taken after it, so the converted slice and the
    // sign test begin at the sign or first digit.
    while (at(i) == u' ' || at(i) == u'\t' || at(i) == u'\n' || at(i) == u'\r')
        ++i;
    const qsizetype start = i;
    if (at(i) == u'+' || at(i) == u'-')
        ++i;
    qsizetype digits = 0;
    bool wholePart = false; // a nonzero digit before the point: too large rather than too small
    while (isDigit(at(i))) {
        wholePart = wholePart || at(i) != u'0';
        ++i;
        ++digits;
    }
    if (at(i) == u'.') {
        ++i;
        while (isDigit(at(i))) {
            ++i;
            ++digits;
        }
    }
    // A bare sign or point (".", "-", "-.") has no digit and yields none.
    if (digits == 0)
        return std::nullopt;
    qsizetype end = i;
    // The exponent is taken only if a digit follows. For "2e" or "2e+", the number ends before the
    // 'e' and reads as 2.
    if (at(i) == u'e' || at(i) == u'E') {
        qsizetype k = i + 1;
        if (at(k) == u'+' || at(k) == u'-')
            ++k;
        if (isDigit(at(k))) {
            while (isDigit(at(k)))
                ++k;
            end = k;
        }
    }
    // toDouble reads the C locale's format whatever the process locale is.
    bool ok = false;
    const double value = text.mid(start, end - start).toLatin1().toDouble(&ok);
    // When conversion fails, the result depends on the digits. With no nonzero digit before the
    // point, as in "0.1e-999", the value is taken as 0. Otherwise, as in "1e999", it becomes an
    // infinity carrying the text's sign.
    if (ok)
        return LeadingNumber{value, end};
    if (!wholePart)
        return LeadingNumber{0.0, end};
    const double huge = std::numeric_limits<double>::infinity();
    return LeadingNumber{text.at(start) == u'-' ? -huge : huge, end};
}

} // namespace

double parseLeadingNumber(const QString& text) {
    const auto number = leadingNumber(text);
    return number ? number->value : 0.0;
}

std::optional<double> parseTypedNumber(const QString& text, bool kilo) {
    const auto number = leadingNumber(text);
    if (!number)
        return std::nullopt;
    qsizetype i = number->end;
    // Spaces between number and suffix are skipped, so "1.5 k" gives 1500, the same as "1.5k".
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    if (kilo && i < text.size() && (text.at(i) == u'k' || text.at(i) == u'K'))
        return number->value * 1000.0;
    return number->value;
}

} // namespace kesmo
