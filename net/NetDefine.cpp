/*
 * Turns connection states and stop reasons into fixed text through one switch per enum; the views
 * point at string literals, so they stay valid for the whole run.
 */
#include "net/NetDefine.h"

namespace tavimoor {

std::string_view ToString(eNetState state) {
    switch (state) {
        case eNetState::None: return "None";
        case eNetState::Connecting: return "Connecting";
        case eNetState::Working: return "Working";
    }
    // Reached by a value-initialized eNetState, for example, since 0 matches no case.
    return "?";
}

std::string_view ToString(eNetError error) {
    switch (error) {
        case eNetError::NE_None: return "NE_None";
        case eNetError::NE_ReadBufferOverflow: return "NE_ReadBufferOverflow";
        case eNetError::NE_WriteBufferOverflow: return "NE_WriteBufferOverflow";
        case eNetError::NE_WriteBufferError: return "NE_WriteBufferError";
        case eNetError::NE_OutOfWorking: return "NE_OutOfWorking";
        case eNetError::NE_TimeOut: return "NE_TimeOut";
        case eNetError::NE_VersionError: return "NE_VersionError";
        case eNetError::NE_HeadDataError: return "NE_HeadDataError";
        case eNetError::NE_PackDataError: return "NE_PackDataError";
    }
    // A zero eNetError gives "NE_None" instead; only numbers outside 0 to 8, such as 9, get here.
    return "?";
}

}  // namespace tavimoor
