/*
 * Finds and frees the heap memory an event carries: records are deleted by their exact type,
 * because their vectors and strings need their destructors, and what is left is freed as text
 * through LoginEventText.
 */
#include "WQBLibrary/LoginEvents.h"

#include <cstdlib>

#include "WQBLibrary/LoginTypes.h"

const char* LoginEventText(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case UPDATEMSG_STATUS:
    case LOGINMSG_CHANNEL:
    case LOGINMSG_PLAYERADDED:
    case LOGINMSG_SYSTEMTEXT:
    case LOGINMSG_ROOMDATA:
    case LOGINMSG_TEXT:
        return reinterpret_cast<const char*>(wParam);
    case LOGINMSG_ROOMCHAT:
    case LOGINMSG_PLAYERNAMECHANGED:
        // These two events carry an id in wParam, so their text travels in lParam.
        return reinterpret_cast<const char*>(lParam);
    default:
        return nullptr;
    }
}

void FreeLoginEventData(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case LOGINMSG_LOGINACCEPTED: delete reinterpret_cast<AccountData*>(wParam); break;
    case LOGINMSG_CHARCREATED: delete reinterpret_cast<NewCharacter*>(wParam); break;
    case LOGINMSG_SERVERADDED: delete reinterpret_cast<ServerInfo*>(lParam); break;
    case LOGINMSG_AVAILABLESERVERS: delete reinterpret_cast<LoginDataBlock*>(lParam); break;
    case LOGINMSG_OFFENCESLIST: delete reinterpret_cast<LoginDataBlock*>(wParam); break;
    // Events without text give null here, and std::free ignores null.
    default: std::free(const_cast<char*>(LoginEventText(message, wParam, lParam))); break;
    }
}
