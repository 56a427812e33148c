/*
 * Builds the settings file's path from the run directory and a fixed file name.
 */
#include "shell/process_state.h"

#include "shell/texts.h"

namespace fr {

std::string settingsFilePath(const ProcessState& state) {
    return state.runDirectory + "/" + texts::kSettingsFileName;
}

}  // namespace fr
