#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

namespace tarvik {

/// A row of exclusive toggle buttons as wide as its place, one per choice.
class AISegmentedPicker : public QWidget {
    Q_OBJECT

public:
    explicit AISegmentedPicker(const QStringList& labels, QWidget* parent = nullptr);

    int current() const;
    /// Checks the segment without announcing it.
    void setCurrent(int index);
    QAbstractButton* segment(int index) const;

signals:
    /// The user picked another segment.
    void picked(int index);

private:
    QButtonGroup* m_group;
};

} // namespace tarvik
