// The build's settings of the update check; CMake passes them in (empty unless
// the build sets FENNRAKE_UPDATE_SERVER_HOST and FENNRAKE_DOWNLOAD_PAGE_ADDRESS).
#include "shell/update_check.h"

#ifndef FR_UPDATE_SERVER_HOST
#define FR_UPDATE_SERVER_HOST ""
#endif
#ifndef FR_DOWNLOAD_PAGE_ADDRESS
#define FR_DOWNLOAD_PAGE_ADDRESS ""
#endif

namespace fr {

std::string buildDownloadPageAddress() {
    return FR_DOWNLOAD_PAGE_ADDRESS;
}

UpdateCheckSettings buildUpdateCheckSettings() {
    UpdateCheckSettings settings;
    settings.serverHost = FR_UPDATE_SERVER_HOST;
    settings.downloadPageAddress = buildDownloadPageAddress();
    return settings;
}

}  // namespace fr
