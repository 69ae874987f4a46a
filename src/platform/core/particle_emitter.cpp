/*
 * Spawns, moves and draws short-lived particles. Play starts a burst and a timed stream; OnUpdate
 * adds the stream's share for the frame, then ages and moves the particles and drops the expired
 * ones. Draw turns what is left into circles or stars, working out size and fade from age.
 */
#include <algorithm>
#include <cmath>

#include "platform/random.h"
#include "platform/sprites.h"

namespace wz {

// Restarts the timing but keeps particles still alive from an earlier Play.
void ParticleEmitter::Play() {
  emitting_ = true;
  emitTime_ = 0;
  emitCarry_ = 0;
  Emit(settings.burst);
}

// Ends only the stream; living particles go on until their lifetimes run out.
void ParticleEmitter::Stop() { emitting_ = false; }

void ParticleEmitter::OnStart() {
  if (playOnStart) Play();
}

void ParticleEmitter::Emit(int n) {
  const Settings& s = settings;
  Vec2 origin = transform().position().xy();
  for (int i = 0; i < n; ++i) {
    Particle p;
    float angle = s.direction + random::RangeF(-s.spread / 2, s.spread / 2);
    float speed = random::RangeF(s.speedMin, s.speedMax);
    p.pos = origin;
    p.vel = Rotate({speed, 0}, angle);
    p.age = 0;
    // The floor keeps Draw from dividing by a zero lifetime.
    p.life = std::max(random::RangeF(s.lifetimeMin, s.lifetimeMax), 0.01f);
    p.size = random::RangeF(s.sizeMin, s.sizeMax);
    p.color = s.colors.empty() ? Color::White()
                               : s.colors[size_t(random::Range(0, int(s.colors.size())))];
    p.spin = random::RangeF(-180, 180);
    particles_.push_back(p);
  }
}

void ParticleEmitter::OnUpdate() {
  float dt = Time::deltaTime();
  if (dt <= 0) return;
  const Settings& s = settings;
  if (emitting_) {
    // Counts only the part of the frame inside the duration: at 0.9 of 1 second, a frame of 0.3
    // emits for 0.1.
    float step = std::min(dt, std::max(s.duration - emitTime_, 0.f));
    emitTime_ += dt;
    emitCarry_ += s.rate * step;
    int n = int(emitCarry_);
    // Keeps the fraction for the next frame: at 0.625 particles a frame, the first gives none and
    // the second reaches 1.25, giving one and leaving 0.25.
    emitCarry_ -= float(n);
    if (n > 0) Emit(n);
    if (emitTime_ >= s.duration) emitting_ = false;
  }
  // Exponential, so two half frames damp as much as one whole frame.
  float damping = std::exp(-s.drag * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.vel.y += s.gravity * dt;
    p.vel = p.vel * damping;
    p.pos += p.vel * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

namespace {
// A five-pointed star as a fan around its centre, in screen pixels.
void AddStar(std::vector<Vertex>& v, std::vector<int>& idx, Vec2 c, float radius, float angle,
             Color col) {
  // Indices are offset by the vertices already there, since many stars share one buffer.
  int base = int(v.size());
  v.push_back({c, col, {}});
  for (int k = 0; k < 10; ++k) {
    float r = (k % 2 == 0) ? radius : radius * 0.45f;
    Vec2 d = Rotate({0, r}, angle + 36.f * float(k));
    v.push_back({{c.x + d.x, c.y - d.y}, col, {}});
  }
  // The modulo closes the fan: the last triangle joins rim point 10 to rim point 1.
  for (int k = 0; k < 10; ++k) idx.insert(idx.end(), {base, base + 1 + k, base + 1 + (k + 1) % 10});
}
}  // namespace

void ParticleEmitter::Draw(Renderer& r, const Camera& cam) {
  if (particles_.empty()) return;
  const Settings& s = settings;
  float ppu = cam.PixelsPerUnit();
  std::vector<Vertex> verts;
  std::vector<int> idx;
  for (const Particle& p : particles_) {
    float t = std::clamp(p.age / p.life, 0.f, 1.f);
    // Size is a diameter in world units: 0.2 at 100 pixels per unit starts with a radius of 10
    // pixels.
    float radius = p.size * Lerp(1, s.sizeEnd, t) * ppu * 0.5f;
    if (radius < 0.5f) continue;
    Color c = p.color;
    if (s.fadeOut) c.a *= 1 - t;
    Vec2 at = cam.WorldToScreen(p.pos);
    if (s.stars) {
      AddStar(verts, idx, at, radius, p.spin * p.age, c);
    } else {
      // A faint halo under the dot softens its edge.
      Color halo = c;
      halo.a *= 0.35f;
      r.FillCircle(at, radius * 1.35f, halo);
      r.FillCircle(at, radius, c);
    }
  }
  if (!verts.empty()) r.DrawGeometry(nullptr, verts, idx);
}

}  // namespace wz
