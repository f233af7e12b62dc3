#pragma once

#include "project/QvnModule.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QFormLayout;
class QScrollArea;
class QVBoxLayout;

namespace tarvik {

class BlockCatalog;
class EditorState;
class PlcProfiles;
class QvnDocument;
class QvnProject;

/// The inspector column: a summary of the project while no block is selected, else the
/// selected block with its pins, their values and board pins. Redraws on every revision of the
/// document and every change of the selection; each change it makes is one undo step.
class Inspector : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* defaultPattern = "01010/11111/11111/01110/00100";

    Inspector(QvnDocument& document, EditorState& state, const BlockCatalog& catalog,
              const PlcProfiles& profiles, QWidget* parent = nullptr);

    /// What the project was made with: CREATED_BY ("Tarvik v0.0.1" reads "Tarvik"), else
    /// APPLICATION and APPLICATION_VERSION trimmed and joined, else "—".
    static QString createdBy(const QvnProject& project);
    /// The LED pattern of a micro:bit matrix block, the default pattern when it has none.
    static QString pattern(const QvnModule& module);
    /// Stores the block's LED pattern as one undo step "Vzor 5×5".
    void setPattern(std::int64_t moduleID, const QString& pattern);

private:
    void rebuild();
    void buildProject(QVBoxLayout* content);
    void buildModule(QVBoxLayout* content, const QvnModule& module);
    void buildPattern(QFormLayout* section, std::int64_t moduleID, const QString& pattern);

    QvnDocument& m_document;
    EditorState& m_state;
    const BlockCatalog& m_catalog;
    const PlcProfiles& m_profiles;
    QScrollArea* m_scroll;
    std::optional<std::int64_t> m_shownModule;
};

} // namespace tarvik
