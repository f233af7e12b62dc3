#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace tarvik {

class EditorState;
class QvnDocument;
class SavedBlocks;

/// What follows "Nové makro" and "Přidat blok" in the block library: the question whether the
/// block is for this project only or for all the user's projects, the refusal while it cannot
/// be kept for all projects, and the creation: a new macro page with its three Macro IO
/// blocks as one undo step, or the custom-block sheet for a new block.
class NewBlockFlow : public QObject {
    Q_OBJECT

public:
    enum class Kind { macro, custom };
    enum class ScopeChoice { here, forAll, cancel };
    enum class RefusalChoice { here, signIn, cancel };

    /// The two dialogs; tests replace them.
    struct Dialogs {
        std::function<ScopeChoice(QWidget* parent, Kind kind)> askScope;
        /// The refusal with its reason; sign-in is offered only while nobody is signed in.
        std::function<RefusalChoice(QWidget* parent, const QString& reason, bool offerSignIn)>
            refuse;
    };

    /// `palette` parents the dialogs and owns the flow.
    NewBlockFlow(QvnDocument& document, EditorState& state, SavedBlocks& saved, QWidget* palette);

    Dialogs& dialogs() { return m_dialogs; }

    /// Asks the scope question for a new block of the kind and acts on the answer.
    void start(Kind kind);
    /// A new block of the kind for this project only.
    void createHere(Kind kind);
    /// Refuses with the reason while the block cannot be kept for all projects, else creates it
    /// and has it saved to "Moje bloky" too.
    void createForAll(Kind kind);
    void create(Kind kind, bool everywhere);
    /// Adds the page "*MakroN" with the smallest free N, its inputs, parameters and outputs
    /// blocks as one undo step "Nové makro", shows it and returns the macro name.
    QString createMacroPage();

    static QMessageBox* createScopeQuestion(QWidget* parent, Kind kind);
    static QMessageBox* createRefusal(QWidget* parent, const QString& reason, bool offerSignIn);

signals:
    /// "Přihlásit se…": the account window.
    void accountWindowRequested();

private:
    QWidget* palette() const;

    QvnDocument& m_document;
    EditorState& m_state;
    SavedBlocks& m_saved;
    Dialogs m_dialogs;
};

} // namespace tarvik
