#include "fileops/FileMessages.h"

namespace umbravue::fileops {

std::string_view messageFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NoFile:
        return NoFileMessage;
    case Outcome::TargetExists:
        return TargetExistsMessage;
    case Outcome::Damaged:
        return DamagedPhotoMessage;
    case Outcome::Done:
    case Outcome::WrongCode:
        break;
    }
    return {};
}

}  // namespace umbravue::fileops
