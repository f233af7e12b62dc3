#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>

namespace tarvik {

/// The order in which users read names, as a file browser lists them: text compared by the
/// locale with letter case ignored, runs of digits by their value ("C2" before "C10").
class NameOrder {
public:
    NameOrder();
    /// The order of that locale's letters rather than the user's.
    explicit NameOrder(const QLocale& locale);

    /// Negative, zero or positive as a sorts before, with or after b.
    int compare(const QString& a, const QString& b) const;
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }

private:
    QCollator m_collator;
};

} // namespace tarvik
