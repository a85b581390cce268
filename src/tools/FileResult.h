#pragma once
// How one photo of a tool run ended, and what a whole run did.
#include <QString>

#include <filesystem>
#include <utility>
#include <vector>

namespace umbravue::tools {

struct FileResult {
    enum class Kind {
        Written,  // the output is complete under its name
        Skipped,  // passed over as the tool's rules say (no format, out of size range, taken)
        Failed,   // could not be read, encoded or written: nothing was left behind
    };
    Kind kind = Kind::Skipped;
    QString reason;  // why it failed; empty otherwise

    static FileResult written() { return {Kind::Written, {}}; }
    static FileResult skipped() { return {Kind::Skipped, {}}; }
    static FileResult failed(QString why) { return {Kind::Failed, std::move(why)}; }
};

struct FileFailure {
    std::filesystem::path source;
    QString reason;
};

struct RunReport {
    int written = 0;
    std::vector<FileFailure> failures;
    bool stopped = false;  // Ctrl or a stop request ended the run before the last photo
};

}  // namespace umbravue::tools
