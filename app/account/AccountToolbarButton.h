#pragma once

#include <QToolButton>

namespace tarvik {

class TarvikAccount;

/// "Tarvik ID" in a project window's toolbar: its icon and help text say who is signed in;
/// a click asks for the account window.
class AccountToolbarButton : public QToolButton {
    Q_OBJECT

public:
    explicit AccountToolbarButton(TarvikAccount& account, QWidget* parent = nullptr);

signals:
    void accountWindowRequested();

private:
    void update();

    TarvikAccount& m_account;
};

} // namespace tarvik
