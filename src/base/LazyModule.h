#pragma once
// Shared modules of the program's own, loaded when they are first needed. Libraries that only
// some photos or commands need (the metafile renderers, the GIF writer, GSettings) are linked
// into such modules instead of into the program, so start-up does not pay for loading them.
// A module is found on the program's library search path (its RUNPATH): the build tree's
// module folder in a build, <libdir>/umbravue beside an installed program.
//
// A user keeps one loaded table in a function-local static, so the first call from any
// thread loads the module and every later one finds it:
//     static const base::ModuleLoad Module = base::loadModule(file, entry);
#include <string>

// The one symbol a module shows: a function that returns the module's table of functions.
#define UMBRAVUE_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

namespace umbravue::base {

struct ModuleLoad {
    const void* table = nullptr;  // what the entry point returned; null when loading failed
    std::string error;            // why loading failed, in the system loader's words
};

// Loads the module fileName (it stays loaded) and calls its entry point entryName. A module
// that is missing, or that needs a library which is missing, gives a null table and the reason.
ModuleLoad loadModule(const char* fileName, const char* entryName);

}  // namespace umbravue::base
