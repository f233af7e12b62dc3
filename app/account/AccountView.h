#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tarvik {

class TarvikAccount;

/// The content of the "Tarvik ID" window: the sign-in form while nobody is signed in, else
/// who is; it switches as soon as the account's snapshot changes, whatever changed it.
class AccountView : public QWidget {
    Q_OBJECT

public:
    explicit AccountView(TarvikAccount& account, QWidget* parent = nullptr);

    /// The view shown now.
    QWidget* current() const { return m_current; }

private:
    void showState();

    TarvikAccount& m_account;
    QVBoxLayout* m_layout;
    QWidget* m_current = nullptr;
};

} // namespace tarvik
