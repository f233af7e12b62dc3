#pragma once

#include "cloud/CloudPlace.h"

#include <QPushButton>
#include <QStringList>

#include <functional>

namespace tarvik {

/// A sidebar row of the cloud window: a place's symbol and title, highlighted while chosen,
/// and a target for projects dragged from the list or the grid.
class CloudPlaceRow : public QPushButton {
    Q_OBJECT

public:
    /// `dropped` gets the dragged texts and tells whether it took them; none takes no drops.
    CloudPlaceRow(CloudPlace place, int indent, std::function<bool(const QStringList&)> dropped,
                  QWidget* parent = nullptr);

    const CloudPlace& place() const { return m_place; }
    void setChosen(bool chosen);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CloudPlace m_place;
    std::function<bool(const QStringList&)> m_dropped;
};

} // namespace tarvik
