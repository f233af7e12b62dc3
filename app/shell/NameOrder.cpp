/*
 * Walks both names in step, cutting them into runs of digits and of other text, and lets the first
 * pair of runs that differs decide. Both constructors make the collator ignore case, which the
 * text runs rely on.
 */
#include "shell/NameOrder.h"

namespace tarvik {

NameOrder::NameOrder() {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

NameOrder::NameOrder(const QLocale& locale) : m_collator(locale) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

// Done here in parts, since the collator's own numeric mode is missing on some platforms' C
// locale.
int NameOrder::compare(const QString& a, const QString& b) const {
    qsizetype i = 0;
    qsizetype j = 0;
    // Moves the caller's index past the run it returns, so each round of the loop starts at the
    // next run.
    auto run = [](const QString& text, qsizetype& at, bool digits) {
        const qsizetype start = at;
        while (at < text.size() && text[at].isDigit() == digits) {
            ++at;
        }
        return text.mid(start, at - start);
    };
    while (i < a.size() && j < b.size()) {
        const bool digits = a[i].isDigit();
        if (digits != b[j].isDigit()) {
            return m_collator.compare(a.mid(i), b.mid(j));
        }
        QString left = run(a, i, digits);
        QString right = run(b, j, digits);
        int order = 0;
        // Without leading zeros the longer number is the larger, so no conversion can overflow:
        // "2" against "10" gives -1 by length, while "007" equals "7".
        if (digits) {
            while (left.size() > 1 && left.startsWith(u'0')) {
                left.remove(0, 1);
            }
            while (right.size() > 1 && right.startsWith(u'0')) {
                right.remove(0, 1);
            }
            order = left.size() != right.size() ? (left.size() < right.size() ? -1 : 1)
                                                : left.compare(right);
        } else {
            order = m_collator.compare(left, right);
        }
        if (order != 0) {
            return order;
        }
    }
    // The name with text left over sorts after the one that ended; if both ended, the result is 0.
    return (i < a.size()) - (j < b.size());
}

} // namespace tarvik
