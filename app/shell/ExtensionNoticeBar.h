#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tarvik {

class ExtensionStore;

/// The cards of the store's update notices at the foot of the block library, one per notice
/// in the store's order, each with a button that closes it. Follows the store's notices.
class ExtensionNoticeBar : public QWidget {
    Q_OBJECT

public:
    explicit ExtensionNoticeBar(ExtensionStore* store, QWidget* parent = nullptr);

private:
    void rebuild();

    ExtensionStore* m_store;
    QVBoxLayout* m_cards;
};

} // namespace tarvik
