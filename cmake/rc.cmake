# Run with -P: writes the .rc file of the Win32 programs: the version, the icon
# and every file of LIST as RCDATA. Arguments: LIST, OUT, VERSION (a.b.c.d).
get_filename_component(dir "${LIST}" DIRECTORY)
file(STRINGS "${LIST}" lines)
string(REPLACE "." "," vcommas "${VERSION}")
set(rc "// Generated from resources/embedded.txt; do not edit.\n#include <windows.h>\n\n")
string(APPEND rc "1 ICON \"${dir}/tray.ico\"\n\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*#" OR line STREQUAL "")
    continue()
  endif()
  string(REGEX MATCH "^([A-Za-z0-9_]+)[ \t]+(.+)$" _ "${line}")
  string(APPEND rc "${CMAKE_MATCH_1} RCDATA \"${dir}/${CMAKE_MATCH_2}\"\n")
endforeach()
string(APPEND rc "
VS_VERSION_INFO VERSIONINFO
 FILEVERSION ${vcommas}
 PRODUCTVERSION ${vcommas}
 FILEFLAGSMASK 0x3fL
 FILEFLAGS 0x0L
 FILEOS VOS_NT_WINDOWS32
 FILETYPE VFT_APP
 FILESUBTYPE 0x0L
BEGIN
    BLOCK \"StringFileInfo\"
    BEGIN
        BLOCK \"080404b0\"
        BEGIN
            VALUE \"FileDescription\", \"fennrake\"
            VALUE \"FileVersion\", \"${VERSION}\"
            VALUE \"ProductName\", \"fennrake\"
            VALUE \"ProductVersion\", \"${VERSION}\"
        END
    END
    BLOCK \"VarFileInfo\"
    BEGIN
        VALUE \"Translation\", 0x804, 1200
    END
END
")
file(WRITE "${OUT}.tmp" "${rc}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
