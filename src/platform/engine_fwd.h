#pragma once
// The engine's types by name, for headers that only point at them.
#include <cstdint>

namespace wz {

class Object;
template <class T>
class Handle;
class CloneMap;
class Component;
class Transform;
class SceneObject;
class Scene;
class SceneManager;
class Time;
class Engine;
class Host;
struct Services;
class Camera;
class Renderer;
class AudioDevice;
class Input;
class PhysicsWorld;
class Tweens;
class Collider;
class Body;
class GameRecord;
struct Contact;
struct EngineConfig;

}  // namespace wz
