#pragma once

#include "cloud/CloudDocuments.h"

namespace tarvik {

class DocumentController;
class DocumentWindow;

/// The cloud library's view of the project windows' documents.
class ShellCloudDocuments : public CloudDocuments {
public:
    explicit ShellCloudDocuments(DocumentController& documents) : m_documents(documents) {}

    bool isOpen(const QString& path) const override;
    bool isEdited(const QString& path) const override;
    bool reload(const QString& path) override;
    void close(const QString& path) override;
    bool autosave(const QString& path) override;
    std::optional<QString> openAndShow(const QString& path) override;

private:
    /// The first window, in opening order, whose document's file is the path.
    DocumentWindow* find(const QString& path) const;

    DocumentController& m_documents;
};

} // namespace tarvik
