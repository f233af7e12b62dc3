/*
 * Holds the state of one AI chat and carries each request from the typed input to an answer in the
 * message list. The setters write through one helper that reports a real change, and that report
 * decides whether a signal goes out. Sending turns the input into a user message, marks the chat
 * busy and hands copies of all it needs to a background worker, which fetches its credential by
 * way of the main thread. The outcome comes back to a finishing step that extends the
 * conversation, adds the answer or the error, ends the busy state and asks for the limit again.
 * The messages shown and the turns sent to the model are separate lists: errors enter just the
 * first.
 */
#include "ai/AIController.h"

#include "CzechNoun.h"
#include "account/BackgroundCall.h"
#include "account/BackgroundStop.h"
#include "account/TarvikAccount.h"
#include "ai/GeminiUsage.h"
#include "ai/TarvikAI.h"
#include "project/QvnProject.h"
#include "settings/SettingsStore.h"
#include "shell/SecretStore.h"

#include <QPointer>

#include <chrono>
#include <future>
#include <utility>

namespace tarvik {

namespace {

using namespace std::chrono_literals;

// The turns sent with a request: enough context for a follow-up, few enough tokens.
constexpr std::size_t kHistoryTurns = 8;

// Writes the field before reporting true, so a slot run by the caller's signal already reads the
// new value. Equal values return false and leave the signal out, which also stops two-way bindings
// from looping.
template <typename T> bool assign(T& field, const T& value) {
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

std::optional<QString> storedText(const SettingsStore& settings, const char* key) {
    if (const auto text = settings.stringValue(key)) {
        return QString::fromStdString(*text);
    }
    return std::nullopt;
}

// A plan without a name yields an empty pair of quotes, so the sentence built around it stays
// whole.
QString quoted(const std::optional<std::string>& name) {
    return QStringLiteral("\"") + QString::fromStdString(name.value_or("")) + QStringLiteral("\"");
}

} // namespace

/// What one request was asked with, kept for its answer.
struct AIController::Request {
    std::string text;
    std::string model;
};

AIController::Message AIController::Message::make(Role role, const QString& text) {
    Message message;
    message.role = role;
    message.text = text;
    return message;
}

// Any stored scope other than "project", a missing one included, starts the chat with the page
// scope. The initial values are set directly, so no change signals go out here.
AIController::AIController(SettingsStore& settings, std::function<TarvikAccount&()> account,
                           QObject* parent)
    : QObject(parent), m_settings(settings), m_account(std::move(account)),
      m_scope(settings.stringValue(scopeSetting) == "project" ? Scope::project : Scope::page),
      m_chosen(storedText(settings, modelSetting)),
      m_usage(std::make_shared<GeminiUsage>(settings)) {}

void AIController::setInput(const QString& value) {
    if (assign(m_input, value)) {
        emit inputChanged();
    }
}

void AIController::setMode(Mode value) {
    if (assign(m_mode, value)) {
        emit modeChanged();
    }
}

void AIController::setScope(Scope value) {
    // Stored before the comparison, so the choice reaches the settings even when it equals the
    // current scope, for instance the page scope taken as the default.
    m_settings.set(scopeSetting, std::string(value == Scope::project ? "project" : "page"));
    if (assign(m_scope, value)) {
        emit scopeChanged();
    }
}

void AIController::setChosen(const std::optional<QString>& value) {
    if (value) {
        m_settings.set(modelSetting, value->toStdString());
    } else {
        m_settings.remove(modelSetting);
    }
    if (assign(m_chosen, value)) {
        emit chosenChanged();
    }
}

void AIController::setBusy(bool value) {
    if (assign(m_busy, value)) {
        emit busyChanged();
    }
}

void AIController::setChoices(const std::vector<ModelChoice>& value) {
    if (assign(m_choices, value)) {
        emit choicesChanged();
    }
}

void AIController::setModelError(const std::optional<QString>& value) {
    if (assign(m_modelError, value)) {
        emit modelErrorChanged();
    }
}

void AIController::setLoadingModels(bool value) {
    if (assign(m_loadingModels, value)) {
        emit loadingModelsChanged();
    }
}

void AIController::setLimit(const std::optional<Usage>& value) {
    if (assign(m_limit, value)) {
        emit limitChanged();
    }
}

// Picks in order: the user's choice if the account offers it as available, the first recommended
// model, the first available one, then the built-in fallback. With A unavailable, B available and
// C available and recommended, a choice of A gives C, and a choice of B gives B. An unavailable
// choice is passed over but not erased, so it counts again once the list offers it.
QString AIController::chooseModel() const {
    std::vector<const ModelChoice*> available;
    for (const ModelChoice& choice : m_choices) {
        if (choice.isAvailable()) {
            available.push_back(&choice);
        }
    }
    if (m_chosen) {
        for (const ModelChoice* choice : available) {
            if (QString::fromStdString(choice->id) == *m_chosen) {
                return *m_chosen;
            }
        }
    }
    for (const ModelChoice* choice : available) {
        if (choice->recommended) {
            return QString::fromStdString(choice->id);
        }
    }
    if (!available.empty()) {
        return QString::fromStdString(available.front()->id);
    }
    return QString::fromStdString(GeminiClient::fallbackModels().front());
}

// Falls back to the bare id when the list has no entry for the model, as before the first list has
// arrived.
QString AIController::modelTitle() const {
    const std::string model = chooseModel().toStdString();
    for (const ModelChoice& choice : m_choices) {
        if (choice.id == model) {
            return QString::fromStdString(choice.title);
        }
    }
    return QString::fromStdString(model);
}

void AIController::send(QvnProject& project, const QString& page) {
    QString text = m_input.trimmed();
    if (text.isEmpty()) {
        if (m_mode != Mode::help) {
            return;
        }
        text = QString::fromUtf8(reviewRequest);
    }
    // Checked before the input is cleared, so text typed during a running request stays in the
    // field.
    if (m_busy) {
        return;
    }
    setInput(QString());
    append(Message::make(Message::Role::user, text));
    setBusy(true);

    // The model is fixed here; changing the choice while the request runs does not affect it.
    const Request request{text.toStdString(), chooseModel().toStdString()};
    // The credential comes from the account on the main thread; the worker waits for it, the
    // main thread never waits for the worker. A window closed meanwhile, or quitting, ends the
    // wait: it is the stop of the request's own call.
    GeminiClient::CredentialProvider credential = [account = m_account,
                                                   stop = BackgroundStop::of(this)] {
        // Shared between the worker and the account's callback, because the worker may give up
        // waiting first. A late reply then still finds a live promise to fulfil.
        auto promise = std::make_shared<std::promise<TarvikIDCredential>>();
        std::future<TarvikIDCredential> future = promise->get_future();
        postToMainThread([account, stop, promise] {
            // The stop may have come while this call was queued; the account is then not asked at
            // all. The promise still gets an error, so the future never stays without a result.
            if (stop.stop_requested()) {
                promise->set_exception(
                    std::make_exception_ptr(Error("Okno s chatem bylo zavřeno.")));
                return;
            }
            account().credential([promise](Outcome<TarvikIDCredential> outcome) {
                if (outcome.ok()) {
                    promise->set_value(std::move(*outcome.value));
                } else {
                    promise->set_exception(outcome.error);
                }
            });
        });
        // Waits in slices of 100 ms, since a plain wait on the future would not notice a stop
        // request until the account replied.
        while (future.wait_for(100ms) != std::future_status::ready) {
            if (stop.stop_requested()) {
                throw Error("Okno s chatem bylo zavřeno.");
            }
        }
        // Rethrows on the worker any error the account put into the promise, so a failed sign-in
        // ends the request like other failures.
        return future.get();
    };
    GeminiClient client(request.model, TarvikAI::proxyBaseURL(m_settings),
                        TarvikIDClient::clientApp(), std::move(credential));

    // Ten stored turns skip the oldest two; eight or fewer skip none. The comparison comes first
    // because the unsigned subtraction would wrap around for a short history. The new request is
    // not among these turns: it is passed separately and joins the history only after an answer.
    const std::size_t skipped =
        m_history.size() > kHistoryTurns ? m_history.size() - kHistoryTurns : 0;
    std::vector<GeminiClient::Turn> history(m_history.begin() + static_cast<long>(skipped),
                                            m_history.end());
    // The assistant works on its own copy: edits made while it runs neither reach it nor are
    // touched by it.
    auto copy = std::make_shared<QvnProject>(project.root()->copy());
    std::optional<std::string> pageName;
    if (!page.isEmpty()) {
        pageName = page.toStdString();
    }
    // The work captures values and shared pointers, not the controller. Holding the usage record
    // by shared pointer keeps the raw pointer given to the assistant valid for the whole run.
    runInBackground(
        this,
        [client = std::move(client), usage = m_usage, text = request.text, mode = m_mode,
         scope = m_scope, copy, history = std::move(history), pageName](std::stop_token stop) {
            return AIAssistant(client, usage.get(), stop)
                .send(text, mode, *copy, history, pageName, scope);
        },
        [this, request](Outcome<AIAssistant::Answer> outcome) {
            finish(request, outcome.value, outcome.error);
        });
}

// Puts the plan's name and size into words ahead of the answer text, because a turn carries text
// alone and a follow-up such as "make it shorter" needs to know what was proposed. A page plan
// takes precedence over a project plan, and absent macros count as zero.
std::string AIController::historySummary(const AIAssistant::Answer& answer) {
    if (answer.plan) {
        return "Navrhl jsem program " + quoted(answer.plan->name).toStdString() + " (" +
               blockNoun.counted(static_cast<std::int64_t>(answer.plan->blocks.size())) + "). " +
               answer.text;
    }
    if (answer.projectPlan) {
        const ProjectPlanSet& plan = *answer.projectPlan;
        const std::size_t macros = plan.macros ? plan.macros->size() : 0;
        return std::string("Navrhl jsem ") +
               (answer.newProject ? "nový projekt" : "úpravu projektu") + " " +
               quoted(plan.name).toStdString() + " (" +
               pageNoun.counted(static_cast<std::int64_t>(plan.pages.size())) + ", " +
               macroNoun.counted(static_cast<std::int64_t>(macros)) + ", " +
               blockNoun.counted(static_cast<std::int64_t>(plan.blockCount())) + "). " +
               answer.text;
    }
    return answer.text;
}

void AIController::finish(const Request& request, const std::optional<AIAssistant::Answer>& answer,
                          const std::exception_ptr& error) {
    if (answer) {
        // Question and answer are added as a pair, so the roles keep alternating and the limit of
        // eight turns covers four whole exchanges.
        m_history.push_back({GeminiClient::Turn::Role::user, request.text});
        m_history.push_back({GeminiClient::Turn::Role::model, historySummary(*answer)});
        Message message = Message::make(
            Message::Role::assistant, answer->text.empty() ? QStringLiteral("Hotovo.")
                                                           : QString::fromStdString(answer->text));
        message.plan = answer->plan;
        for (const std::string& problem : answer->problems) {
            message.problems.append(QString::fromStdString(problem));
        }
        if (answer->editPage) {
            message.editPage = QString::fromStdString(*answer->editPage);
        }
        message.projectPlan = answer->projectPlan;
        message.newProject = answer->newProject;
        // Another model answered: the list the account offers has changed.
        if (!answer->model.empty() && answer->model != chooseModel().toStdString()) {
            loadModels();
        }
        append(std::move(message));
    } else {
        // The history stays as it was, so a failed exchange is not sent again.
        append(Message::make(Message::Role::error, TarvikAccount::errorMessage(error)));
    }
    // Ends the busy state after the message is in place, on success and failure alike, so a
    // listener that reacts to it finds the result in the list.
    setBusy(false);
    ++m_usageRevision;
    emit usageRevisionChanged();
    refreshLimit();
}

void AIController::loadModels() {
    setModelError(std::nullopt);
    setLoadingModels(true);
    // The reply may arrive after the window and its controller are gone; the guarded pointer is
    // then null and the reply is dropped.
    m_account().aiModels(
        [self = QPointer<AIController>(this)](Outcome<std::vector<ModelChoice>> outcome) {
            if (!self) {
                return;
            }
            if (outcome.ok()) {
                self->setChoices(*outcome.value);
            } else {
                // A failed load leaves the earlier choices in place, so model selection keeps
                // working from them.
                self->setModelError(TarvikAccount::errorMessage(outcome.error));
            }
            self->setLoadingModels(false);
        });
}

void AIController::refreshLimit() {
    m_account().aiUsage([self = QPointer<AIController>(this)](Outcome<Usage> outcome) {
        if (self) {
            self->setLimit(outcome.value);
        }
    });
}

void AIController::clear() {
    m_history.clear();
    if (!m_messages.empty()) {
        m_messages.clear();
        emit messagesChanged();
    }
}

void AIController::append(Message message) {
    // Growing the vector can move the messages, so references taken from the list must not be kept
    // across this call.
    m_messages.push_back(std::move(message));
    emit messagesChanged();
}

// True means the message was found, even if it already held this outcome and no signal was sent.
bool AIController::markInserted(const QUuid& id, const QString& outcome) {
    for (Message& message : m_messages) {
        if (message.id == id) {
            if (assign(message.insertedPage, std::optional<QString>(outcome))) {
                emit messagesChanged();
            }
            return true;
        }
    }
    return false;
}

void AIController::deleteLegacyStoredKey(SecretStore& legacyStore) {
    legacyStore.remove(QString::fromUtf8(legacyKeyName));
}

} // namespace tarvik
