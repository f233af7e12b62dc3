#pragma once

#include <functional>

namespace tarvik {

class QvnProject;

/// Steps that layers above the project model add to every project read and to every write in
/// the older editor's format (catalog normalisation, built-in templates, extension pins). The
/// program registers them once at start-up, so the model never links the code that fills them.
class ProjectLoadHooks {
public:
    using Hook = std::function<void(QvnProject&)>;

    /// Runs after every successful read, in registration order.
    static void addPostRead(Hook hook);
    /// Runs on the copy that is about to be written as qvn, in registration order.
    static void addPreQvnWrite(Hook hook);

    static void runPostRead(QvnProject& project);
    static void runPreQvnWrite(QvnProject& project);

    /// Forgets every registered hook; for tests.
    static void reset();
};

} // namespace tarvik
