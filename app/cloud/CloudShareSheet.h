#pragma once

#include "cloud/CloudLibrary.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

class CloudOperations;

/// Who may see one cloud project: people invited by e-mail with a role, and one public link.
/// Every change goes to the service at once; the sheet keeps the member list it last got.
class CloudShareSheet : public QDialog {
    Q_OBJECT

public:
    using Member = TarvikIDClient::CloudMember;

    CloudShareSheet(TarvikIDClient::CloudProject project, CloudOperations& operations,
                    QWidget* parent = nullptr);

    /// The window's current record of the project, and the library's own projects, whose
    /// record of it wins when that one has a link.
    void renew(TarvikIDClient::CloudProject project,
               const std::vector<TarvikIDClient::CloudProject>& listed);
    /// The link shown: the library's record's when it has one, else the sheet's record's.
    std::optional<QString> link() const;

    void loadMembers();
    void invite();
    void setRole(const Member& member, bool edit);
    void remove(const Member& member);
    void copy(const QString& link);
    void createLink();
    void revokeLink();

    void setEmail(const QString& email);
    void setEdit(bool edit);
    const std::vector<Member>& members() const { return m_members; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool working() const { return m_working; }
    bool copied() const { return m_copied; }

protected:
    /// The first showing starts the loading.
    void showEvent(QShowEvent* event) override;
    /// Return in the e-mail field invites and goes no further, to the default button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void memberAnswer(Outcome<std::vector<Member>> got, bool clearProblem);
    void rebuild();

    TarvikIDClient::CloudProject m_project;
    std::optional<std::string> m_listedLink;
    CloudOperations& m_operations;
    bool m_working = false;
    bool m_started = false;
    bool m_copied = false;
    std::vector<Member> m_members;
    bool m_edit = false;
    std::optional<QString> m_problem;

    QLabel* m_title;
    QLineEdit* m_email;
    QComboBox* m_role;
    QPushButton* m_invite;
    QFrame* m_memberBox;
    QVBoxLayout* m_memberRows;
    QLabel* m_problemLine;
    QWidget* m_linkPart;
    QLabel* m_linkText;
    QPushButton* m_copy;
    QLabel* m_noLinkText;
    QPushButton* m_revoke;
    QPushButton* m_create;
};

} // namespace tarvik
