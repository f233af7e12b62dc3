#pragma once

#include "service/TarvikIDError.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tarvik {

class TarvikAccount;

/// The sign-in form of the account window with the links to create an account, renew a
/// forgotten password and resend the verification e-mail. Keeps only the form, a busy flag
/// and one message; everything about the account comes from TarvikAccount.
class SignInView : public QWidget {
    Q_OBJECT

public:
    explicit SignInView(TarvikAccount& account, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    const std::optional<TarvikIDError>& error() const { return m_error; }
    const std::optional<QString>& info() const { return m_info; }

    void submit();
    void forgotPassword();
    void resendVerification();
    /// Opens the registration page; without a browser it shows the page's address to copy.
    void openRegistration();

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Work = std::function<void(std::function<void(std::exception_ptr)>)>;
    /// One service action: busy from its start to its end, then at most one message.
    void run(Work work, std::function<void()> success);
    void update();

    TarvikAccount& m_account;
    bool m_busy = false;
    std::optional<TarvikIDError> m_error;
    std::optional<QString> m_info;

    QWidget* m_noticeRow;
    QLabel* m_notice;
    QWidget* m_form;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QLabel* m_errorText;
    QPushButton* m_followUp;
    QLabel* m_infoText;
    QProgressBar* m_progress;
    QPushButton* m_submit;
    QPushButton* m_create;
    QPushButton* m_forgot;
};

} // namespace tarvik
