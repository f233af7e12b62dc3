#pragma once

#include "ai/AIAssistant.h"
#include "ai/GeminiClient.h"
#include "ai/ProjectPlan.h"
#include "ai/ProjectPlanSet.h"
#include "service/AccountRecords.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class GeminiUsage;
class QvnProject;
class SecretStore;
class SettingsStore;
class TarvikAccount;

/// The AI chat of one project window: the messages shown, the request being typed, what kind
/// of request it is and what it covers, the model that answers, the account's model list and
/// limit, and the conversation sent with each request. A request runs the assistant on a worker
/// thread over a copy of the project; its answer comes back as a message. Main thread only.
///
/// Every field has its own change signal, emitted only when a write changes the value.
class AIController : public QObject {
    Q_OBJECT

public:
    using Mode = AIAssistant::Mode;
    using Scope = AIAssistant::Scope;
    using ModelChoice = TarvikIDClient::AIModelChoice;
    using Usage = TarvikIDClient::AIUsage;

    /// One line of the chat.
    struct Message {
        enum class Role { user, assistant, error };

        QUuid id = QUuid::createUuid();
        Role role = Role::user;
        QString text;
        /// A page plan the assistant proposes.
        std::optional<ProjectPlan> plan;
        /// What is still wrong with the proposed plan.
        QStringList problems;
        /// Empty until a card acted on the plan; then the page it made or the confirmation.
        std::optional<QString> insertedPage;
        /// The page the answer rebuilds.
        std::optional<QString> editPage;
        /// A plan for the whole project.
        std::optional<ProjectPlanSet> projectPlan;
        /// The project plan is meant as a new project.
        bool newProject = false;

        static Message make(Role role, const QString& text);
    };

    static constexpr const char* scopeSetting = "TarvikAIScope";
    static constexpr const char* modelSetting = "TarvikAIModel";
    /// Where older versions kept a key of their own for the AI service.
    static constexpr const char* legacyKeyService = "holtwane.Tarvik.gemini";
    static constexpr const char* legacyKeyName = "apiKey";
    static constexpr const char* reviewRequest = "Rozeber můj projekt.";

    /// Reads the scope and the chosen model from the settings, which also keep the usage
    /// record; `account` is asked for the account only when a request needs it.
    AIController(SettingsStore& settings, std::function<TarvikAccount&()> account,
                 QObject* parent = nullptr);

    const std::vector<Message>& messages() const { return m_messages; }
    const QString& input() const { return m_input; }
    void setInput(const QString& value);
    Mode mode() const { return m_mode; }
    void setMode(Mode value);
    Scope scope() const { return m_scope; }
    /// Also stores the scope in the settings.
    void setScope(Scope value);
    bool busy() const { return m_busy; }
    const std::optional<QString>& chosen() const { return m_chosen; }
    /// Also stores the choice in the settings; none removes it there.
    void setChosen(const std::optional<QString>& value);
    const std::vector<ModelChoice>& choices() const { return m_choices; }
    const std::optional<QString>& modelError() const { return m_modelError; }
    bool loadingModels() const { return m_loadingModels; }
    /// Grows by one after every request, so that the local usage figures are read again.
    std::int64_t usageRevision() const { return m_usageRevision; }
    GeminiUsage& usage() const { return *m_usage; }
    const std::optional<Usage>& limit() const { return m_limit; }
    /// The conversation as sent to the model, oldest first.
    const std::vector<GeminiClient::Turn>& history() const { return m_history; }

    /// Sends the input as a request about the project and the page shown. Nothing when busy,
    /// or when the input is blank outside the help mode, which then asks for a review.
    void send(QvnProject& project, const QString& page);
    /// The id of the model a request would use now.
    QString chooseModel() const;
    /// The display name of that model.
    QString modelTitle() const;
    void loadModels();
    void refreshLimit();
    /// Empties the chat and the conversation; everything else stays.
    void clear();

    /// Adds a message at the end of the chat.
    void append(Message message);
    /// Records on the message with that id what a card made of its plan; false when no
    /// message has the id.
    bool markInserted(const QUuid& id, const QString& outcome);

    /// Removes the key older versions kept for the AI service from their own store; a missing
    /// key or an unavailable store is no failure.
    static void deleteLegacyStoredKey(SecretStore& legacyStore);

    /// The account the requests go out with.
    TarvikAccount& account() const { return m_account(); }

    /// The text of the model turn that stands for an answer in the conversation.
    static std::string historySummary(const AIAssistant::Answer& answer);

signals:
    void messagesChanged();
    void inputChanged();
    void modeChanged();
    void scopeChanged();
    void busyChanged();
    void chosenChanged();
    void choicesChanged();
    void modelErrorChanged();
    void loadingModelsChanged();
    void usageRevisionChanged();
    void limitChanged();

private:
    struct Request;

    void setBusy(bool value);
    void setChoices(const std::vector<ModelChoice>& value);
    void setModelError(const std::optional<QString>& value);
    void setLoadingModels(bool value);
    void setLimit(const std::optional<Usage>& value);
    void finish(const Request& request, const std::optional<AIAssistant::Answer>& answer,
                const std::exception_ptr& error);

    SettingsStore& m_settings;
    std::function<TarvikAccount&()> m_account;
    std::vector<Message> m_messages;
    QString m_input;
    Mode m_mode = Mode::build;
    Scope m_scope = Scope::page;
    bool m_busy = false;
    std::optional<QString> m_chosen;
    std::vector<ModelChoice> m_choices;
    std::optional<QString> m_modelError;
    bool m_loadingModels = false;
    std::int64_t m_usageRevision = 0;
    /// Shared with the request running, which records into it after the controller is gone.
    std::shared_ptr<GeminiUsage> m_usage;
    std::optional<Usage> m_limit;
    std::vector<GeminiClient::Turn> m_history;
};

} // namespace tarvik
