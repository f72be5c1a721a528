// A program that only reports that it was started: it writes its command line
// into a file named after itself with ".started" appended. It stands in for
// the system information tool and the mail program.
#include <windows.h>

int wmain()
{
    wchar_t path[MAX_PATH + 16] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    lstrcatW(path, L".started");
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const wchar_t *commandLine = GetCommandLineW();
    DWORD written = 0;
    const BOOL ok = WriteFile(file, commandLine, DWORD(lstrlenW(commandLine) * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 1;
}
