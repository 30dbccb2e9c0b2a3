#ifndef BRENVO_GENERATION_GENERATE_COMMAND_H_
#define BRENVO_GENERATION_GENERATE_COMMAND_H_

// "varimond generate": the generation run of the "生成" button for scripts and servers.
// Every panel value not given on the command line is taken as saved in the settings file
// (or, with "--settings default", as the panel starts out); progress goes to stderr, the
// final status line to stdout.

#include <iosfwd>
#include <string>

#include "composition/expansion_engine.h"
#include "generation/generation_settings.h"
#include "generation/panel_settings.h"

namespace brenvo {

class SettingsStore;

// The usage text.
std::string GenerateCommandUsage();

// `args` are the arguments after "generate". Returns the exit status: 0 when the run did
// what was asked, 1 when it failed or lost writes, 2 for bad arguments, 130 when
// interrupted (SIGINT stops the run after the current article).
int RunGenerateCommand(int argc, const char* const* argv, const ValueGenerator& generator,
                       std::ostream& out, std::ostream& err);

// The switches as the settings file keeps them (the panel's values: panel_settings.h).
RunSwitches RunSwitchesFromStore(SettingsStore& store);

}  // namespace brenvo

#endif  // BRENVO_GENERATION_GENERATE_COMMAND_H_
