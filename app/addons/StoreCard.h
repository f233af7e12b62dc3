#pragma once

#include "service/StoreRecords.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

class Extensions;
class StoreSheet;

/// One item of the store listing: its symbol, title, version, texts, profiles, changes and
/// the buttons that its state allows. Drawn afresh from the model whenever the sheet redraws.
class StoreCard : public QFrame {
    Q_OBJECT

public:
    StoreCard(const TarvikIDClient::StoreItem& item, Extensions& store, StoreSheet& sheet);

    const TarvikIDClient::StoreItem& item() const { return m_item; }
    /// The symbol shown, by name.
    const QString& iconName() const { return m_iconName; }
    /// The shown label or button with exactly that text, nullptr when none is shown.
    QLabel* label(const QString& text) const;
    QPushButton* button(const QString& text) const;
    /// The label whose text begins so, nullptr when none does.
    QLabel* labelStartingWith(const QString& start) const;
    /// The changes' disclosure, nullptr when the card has none.
    QToolButton* changesToggle() const { return m_changesToggle; }
    bool spinning() const { return m_spinning; }

private:
    void addButtonRow(QVBoxLayout* column);

    const TarvikIDClient::StoreItem m_item;
    Extensions& m_store;
    StoreSheet& m_sheet;
    QString m_iconName;
    QToolButton* m_changesToggle = nullptr;
    bool m_spinning = false;
};

} // namespace tarvik
