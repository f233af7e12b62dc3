#pragma once

#include <functional>

namespace tarvik {

class Application;
class DocumentWindow;
class QvnDocument;
class SingleWindows;

/// The windows the ground cannot make itself, since they compose the features above it: the
/// project window and the single windows. The window layer installs their makers once at
/// start-up, before the first Application exists.
struct WindowFactory {
    /// A project window that takes the document over.
    std::function<DocumentWindow*(QvnDocument* document, Application& application)> projectWindow;
    /// The single windows of the application, a child of it.
    std::function<SingleWindows*(Application& application)> singleWindows;

    static void install(WindowFactory factory);
    static const WindowFactory& installed();
};

} // namespace tarvik
