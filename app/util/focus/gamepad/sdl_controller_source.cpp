#include "sdl_controller_source.h"

#include <SDL.h>

#include <QLoggingCategory>

#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcGamepad, "orvane.gamepad")

namespace orvane {
namespace {

ControllerButton buttonOf(Uint8 button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return ControllerButton::a;
    case SDL_CONTROLLER_BUTTON_B: return ControllerButton::b;
    case SDL_CONTROLLER_BUTTON_X: return ControllerButton::x;
    case SDL_CONTROLLER_BUTTON_Y: return ControllerButton::y;
    case SDL_CONTROLLER_BUTTON_BACK: return ControllerButton::back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return ControllerButton::guide;
    case SDL_CONTROLLER_BUTTON_START: return ControllerButton::start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return ControllerButton::leftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return ControllerButton::rightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return ControllerButton::leftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return ControllerButton::rightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return ControllerButton::dpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return ControllerButton::dpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return ControllerButton::dpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return ControllerButton::dpadRight;
    case SDL_CONTROLLER_BUTTON_MISC1: return ControllerButton::misc;
    case SDL_CONTROLLER_BUTTON_TOUCHPAD: return ControllerButton::touchpad;
    default: return ControllerButton::other;
    }
}

std::optional<ControllerAxis> axisOf(Uint8 axis)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return ControllerAxis::leftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return ControllerAxis::leftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return ControllerAxis::rightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return ControllerAxis::rightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return ControllerAxis::triggerLeft;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return ControllerAxis::triggerRight;
    default: return std::nullopt;
    }
}

QString idOf(SDL_JoystickID instance) { return QStringLiteral("sdl:%1").arg(instance); }

} // namespace

SdlControllerSource::SdlControllerSource(Clock& clock, QObject* parent) : ControllerInput(parent), clock_(clock) {}

SdlControllerSource::~SdlControllerSource() { stop(); }

bool SdlControllerSource::start()
{
    if (running_)
        return true;
    // The window that has focus is Qt's, not SDL's: controller input must flow regardless.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        qCInfo(lcGamepad) << "controller input unavailable:" << SDL_GetError();
        return false;
    }
    running_ = true;
    // Controllers already present arrive as SDL_CONTROLLERDEVICEADDED on the first poll.
    timer_ = clock_.scheduleRepeating(kPollInterval, this, [this] { poll(); });
    return true;
}

void SdlControllerSource::stop()
{
    if (!running_)
        return;
    timer_.cancel();
    for (auto& [id, controller] : controllers_)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller));
    controllers_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    running_ = false;
}

void SdlControllerSource::open(int deviceIndex)
{
    if (!SDL_IsGameController(deviceIndex))
        return;
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (instance < 0 || controllers_.count(instance))
        return;
    if (SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex))
        controllers_[instance] = controller;
}

void SdlControllerSource::poll()
{
    if (!running_)
        return;
    SDL_PumpEvents();
    SDL_Event events[32];
    int n = 0;
    while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE)) > 0) {
        for (int i = 0; i < n; ++i) {
            const SDL_Event& e = events[i];
            switch (e.type) {
            case SDL_CONTROLLERDEVICEADDED:
                open(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                    SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
                    controllers_.erase(it);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (controllers_.count(e.cbutton.which))
                    emit controllerEvent(ControllerEvent::ofButton(idOf(e.cbutton.which), buttonOf(e.cbutton.button),
                                                                   e.type == SDL_CONTROLLERBUTTONDOWN));
                break;
            case SDL_CONTROLLERAXISMOTION: {
                const auto axis = axisOf(e.caxis.axis);
                if (!axis || !controllers_.count(e.caxis.which))
                    break;
                double value = std::clamp(e.caxis.value / 32767.0, -1.0, 1.0);
                if (*axis == ControllerAxis::leftY || *axis == ControllerAxis::rightY)
                    value = -value; // SDL's vertical axes grow downwards
                emit controllerEvent(ControllerEvent::ofAxis(idOf(e.caxis.which), *axis, value));
                break;
            }
            default:
                break;
            }
        }
    }
    // The joystick-level copies of the same input are of no use here; keep the queue short.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
}

} // namespace orvane
