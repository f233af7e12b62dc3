#pragma once

#include "service/AccountRecords.h"
#include "service/TarvikIDClient.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarvik {

class TarvikAccount;

/// Who is signed in, with sign-out, a check now and the web page of the account.
class SignedInView : public QWidget {
    Q_OBJECT

public:
    SignedInView(const TarvikIDClient::Profile& profile, TarvikAccount& account,
                 QWidget* parent = nullptr);

    /// The first character of the display name in upper case; empty for an empty name.
    static QString badgeText(const QString& displayName);

private:
    void check();
    void update();

    TarvikAccount& m_account;
    std::optional<QString> m_error;
    QLabel* m_errorText;
    QProgressBar* m_progress;
    QPushButton* m_check;
};

} // namespace tarvik
