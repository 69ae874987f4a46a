// Synthesises the game's music and sound effects as Ogg Vorbis files.
//
//   wobble_soundgen OUTDIR [--wav WAVDIR]
//
// Everything is synthesised from oscillators and seeded noise, so the same build makes
// the same files. --wav also writes each clip as 16-bit WAV, for checking levels.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Renders each clip as floating-point samples, then encodes it to a file. Instruments and voices
// return mono buffers; the music functions parse text scores, mix the notes into a stereo buffer,
// add echo and room, and normalise the result, while short effects are normalised when they are
// wrapped as a clip. Oscillators, filters and noise generators keep state from sample to sample,
// so the order and number of calls are part of the sound. Failures are thrown as exceptions, and
// main turns them into a message and exit code 1.
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Decibels to an amplitude factor: -6 gives about 0.501, -3 about 0.708.
double Db(double db) { return std::pow(10.0, db / 20.0); }
// Equal temperament with A4, note 69, at 440 Hz; note 60 gives about 261.6 Hz.
double MidiHz(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }
// Rounds to the nearest frame, so 0.35 s is 15435. The time must not be negative, as the cast
// would turn it into a huge size.
size_t Frames(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }
// Smoothstep, flat at both ends; 0.25 gives about 0.156. The clamp lets callers pass times before
// or after the ramp and get 0 or 1.
double Smooth(double u) {
  u = std::clamp(u, 0.0, 1.0);
  return u * u * (3 - 2 * u);
}
// Linear attack and release around a held level; zero outside the note.
double AttackRelease(double t, double len, double attack, double release) {
  if (t < 0 || t >= len) return 0;
  // The lowest of the three wins. With len 1, attack 0.08 and release 0.45, t = 0.04 gives 0.5 and
  // t = 0.91 gives 0.2. Attack and release must be above zero; a note shorter than their sum never
  // reaches full level.
  return std::min({1.0, t / attack, (len - t) / release});
}

// Xorshift generator: the same seed gives the same sequence. Sharing one generator between hits
// makes them differ, but adding or removing a hit changes the noise of those that follow.
class Noise {
 public:
  // A state of zero would stay zero for good; the + 1 keeps seed 0 away from it.
  explicit Noise(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    // Keeps the top 24 bits, scales them to 0 up to just under 1, then maps that to -1 up to just
    // under 1.
    return static_cast<double>(s_ >> 40) / static_cast<double>(1 << 24) * 2 - 1;
  }

 private:
  uint64_t s_;
};

// Biquad filter (transposed direct form II); coefficients may change per
// sample for sweeps without resetting the state.
class Biquad {
 public:
  enum class Type { LowPass, HighPass, BandPass };
  Biquad(Type type, double freq, double q) : type_(type) { Set(freq, q); }
  void Set(double freq, double q) {
    // The upper limit is 19845 Hz, under half the sample rate, where the formulas still hold. q
    // must not be zero.
    double w = kTwoPi * std::clamp(freq, 10.0, kRate * 0.45) / kRate;
    double alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    switch (type_) {
      case Type::LowPass: b0_ = (1 - c) / 2; b1_ = 1 - c; b2_ = b0_; break;
      case Type::HighPass: b0_ = (1 + c) / 2; b1_ = -(1 + c); b2_ = b0_; break;
      // Scaled so that the gain at freq is 1 whatever q is; a higher q narrows the band without
      // raising its centre.
      case Type::BandPass: b0_ = alpha; b1_ = 0; b2_ = -alpha; break;
    }
    b0_ /= a0; b1_ /= a0; b2_ /= a0;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
  }
  // The order matters: z1_ takes the old z2_, so it has to be updated first.
  double operator()(double x) {
    double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  Type type_;
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

using Mono = std::vector<float>;

// Both channels must keep the same length, since size() looks at the left one alone.
struct Stereo {
  explicit Stereo(size_t n = 0) : l(n), r(n) {}
  std::vector<float> l, r;
  size_t size() const { return l.size(); }
  // Equal-power pan: -1 left, 0 centre, 1 right.
  void Mix(double start, const Mono& m, double gain, double pan) {
    // The angle runs from 0 to a quarter turn. The factor sqrt(2) makes the centre neutral:
    // cos(45°) * sqrt(2) = 1 on both sides, while a hard pan gives 1.41 on one side and 0 on the
    // other.
    double a = (pan + 1) * kPi / 4, gl = gain * std::cos(a) * std::sqrt(2.0), gr = gain * std::sin(a) * std::sqrt(2.0);
    size_t s = Frames(start);
    // Samples past the end are dropped, so a buffer needs spare room if its last notes are to ring
    // out.
    for (size_t i = 0; i < m.size() && s + i < size(); ++i) {
      l[s + i] += static_cast<float>(m[i] * gl);
      r[s + i] += static_cast<float>(m[i] * gr);
    }
  }
};

// --- instruments: each renders one note into its own buffer ---------------

// A unit complex number turned by a fixed angle each sample: a sine
// oscillator without a sin() call per sample.
class Phasor {
 public:
  explicit Phasor(double hz) : dr_(std::cos(kTwoPi * hz / kRate)), di_(std::sin(kTwoPi * hz / kRate)) {}
  double Next() {
    // The next line still needs the old re_, so the new value waits in r.
    double r = re_ * dr_ - im_ * di_;
    im_ = re_ * di_ + im_ * dr_;
    re_ = r;
    return im_;
  }

 private:
  double dr_, di_, re_ = 1, im_ = 0;
};

// A decaying sine partial.
struct Partial {
  // decay is a rate per second: at 3.2 the level is down to about 0.04 after one second. fall is
  // the same loss spread over single samples.
  Partial(double hz, double amp, double decay) : osc(hz), level(amp), fall(std::exp(-decay / kRate)) {}
  double Next() {
    double v = level * osc.Next();
    level *= fall;
    return v;
  }
  Phasor osc;
  double level, fall;
};

// Struck bar: a fundamental plus the bright 4th and 10th partials that die
// away quickly, which is what makes it sound plucked and wooden.
Mono Marimba(double hz, double ring = 1.4) {
  Mono out(Frames(ring));
  std::vector<Partial> parts;
  // Columns are frequency ratio, level and decay rate per second.
  const double partials[][3] = {{1, 1.0, 3.2}, {3.98, 0.22, 14}, {9.9, 0.05, 30}};
  // Partials at or above 19845 Hz are skipped because they could fold back as false tones. At 2093
  // Hz the top one would land near 20720 Hz and is left out.
  for (const auto& p : partials)
    if (hz * p[0] < kRate * 0.45) parts.emplace_back(hz * p[0], p[1], p[2]);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate, v = 0;
    for (Partial& p : parts) v += p.Next();
    // A 3 ms fade in and a 50 ms fade out keep the buffer's edges from clicking.
    out[i] = static_cast<float>(v * std::min(1.0, t / 0.003) * std::min(1.0, (ring - t) / 0.05));
  }
  return out;
}

// Small bell for sparkles and the music-box doubling.
Mono Bell(double hz, double decay = 6, double len = 1.0) {
  Mono out(Frames(len));
  // The second partial is not a whole multiple of the first, which gives the metallic colour; it
  // starts at a quarter of the level and dies sooner.
  Partial a(hz, 1, decay), b(hz * 2.76, 0.25, decay + 8);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    out[i] = static_cast<float>((a.Next() + b.Next()) * std::min(1.0, t / 0.002) * std::min(1.0, (len - t) / 0.03));
  }
  return out;
}

// Round, soft bass: sine with a little 2nd and 3rd harmonic so small
// speakers still carry the line.
Mono Bass(double hz, double dur) {
  // The release comes on top of dur, so the buffer is 0.08 s longer than the note and may overlap
  // the next one.
  const double release = 0.08;
  Mono out(Frames(dur + release));
  Phasor h1(hz), h2(2 * hz), h3(3 * hz);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Rises in 12 ms, then settles from full level towards 0.7 while the note is held.
    double env = std::min(1.0, t / 0.012) * (0.7 + 0.3 * std::exp(-t * 8));
    if (t > dur) env *= std::max(0.0, 1 - (t - dur) / release);
    out[i] = static_cast<float>(env * (h1.Next() + 0.35 * h2.Next() + 0.12 * h3.Next()));
  }
  return out;
}

// Warm pad: three slightly detuned sines, slow attack and release.
Mono Pad(double hz, double dur) {
  // The release lies outside dur, so when a pad lasts one bar its fade overlaps the rise of the
  // next and the harmony has no gap.
  const double attack = 0.35, release = 0.6;
  Mono out(Frames(dur + release));
  std::vector<Phasor> base, octave;
  // The detuning is about 4 cents up and down, enough for a slow beating between the voices.
  for (double d : {1.0, 1.0023, 0.9977}) base.emplace_back(hz * d), octave.emplace_back(2 * hz * d);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = Smooth(t / attack);
    if (t > dur) env *= 1 - Smooth((t - dur) / release);
    double v = 0;
    for (size_t k = 0; k < base.size(); ++k) v += base[k].Next() + 0.15 * octave[k].Next();
    out[i] = static_cast<float>(env * v / 3);
  }
  return out;
}

// Soft brass for the fanfare: harmonics whose upper end opens with the
// attack, and a vibrato that comes in on held notes.
Mono Brass(double hz, double dur) {
  const double release = 0.09;
  Mono out(Frames(dur + release));
  // Eight harmonics, or fewer when the note is so high that the eighth would pass 19845 Hz, which
  // happens above about 2480 Hz.
  const int harmonics = std::min(8, static_cast<int>(kRate * 0.45 / hz));
  std::vector<double> weight(harmonics + 1);
  for (int n = 1; n <= harmonics; ++n) weight[n] = 1 / std::pow(n, 1.4);
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = std::min(1.0, t / 0.025) * (0.8 + 0.2 * std::exp(-t * 6));
    if (t > dur) env *= std::max(0.0, 1 - (t - dur) / release);
    // No vibrato for the first 0.15 s, then it grows to 0.4 percent by 0.35 s, so short notes stay
    // nearly straight.
    double vib = 1 + 0.004 * Smooth((t - 0.15) / 0.2) * std::sin(kTwoPi * 5.5 * t);
    // The phase is summed step by step instead of computed from t, so a changing pitch bends the
    // wave without jumps. Wrapping it keeps the number small.
    phase = std::fmod(phase + kTwoPi * hz * vib / kRate, kTwoPi);
    // sin(n*phase) from powers of the unit phasor; brightness env^(0.4 n).
    const double cr = std::cos(phase), ci = std::sin(phase), bright = std::pow(env, 0.4);
    // b becomes bright to the power n, so upper harmonics suffer most at low level: with env at
    // 0.5 the first keeps about 0.76 and the eighth about 0.11.
    double zr = 1, zi = 0, b = 1, v = 0;
    for (int n = 1; n <= harmonics; ++n) {
      double r = zr * cr - zi * ci;
      zi = zr * ci + zi * cr;
      zr = r;
      b *= bright;
      v += b * zi * weight[n];
    }
    out[i] = static_cast<float>(env * v);
  }
  return out;
}

Mono Kick(double gain = 1) {
  Mono out(Frames(0.35));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // The pitch falls from 133 Hz towards 48 Hz and is near 53 Hz after 0.1 s.
    phase += kTwoPi * (48 + 85 * std::exp(-t * 28)) / kRate;
    out[i] = static_cast<float>(gain * std::sin(phase) * std::exp(-t * 9) * std::min(1.0, t / 0.002));
  }
  return out;
}

// Takes the caller's generator by reference, so successive hits continue one noise sequence and do
// not sound identical.
Mono Shaker(Noise& noise, double len = 0.07) {
  Mono out(Frames(len));
  // The two filters in a row leave a band between about 6.5 and 12 kHz. They are new for each hit,
  // so no ringing carries over.
  Biquad hp(Biquad::Type::HighPass, 6500, 0.7), lp(Biquad::Type::LowPass, 12000, 0.7);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    out[i] = static_cast<float>(lp(hp(noise.Next())) * std::min(1.0, t / 0.006) * std::exp(-t * 45));
  }
  return out;
}

// Soft clap: band-passed noise with a hint of body.
Mono Clap(Noise& noise) {
  Mono out(Frames(0.2));
  Biquad bp(Biquad::Type::BandPass, 1500, 0.9);
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // The 190 Hz body fades faster than the noise, so it colours only the start.
    double body = 0.3 * std::sin(kTwoPi * 190 * t) * std::exp(-t * 40);
    out[i] = static_cast<float>((2.2 * bp(noise.Next()) * std::exp(-t * 22) + body) * std::min(1.0, t / 0.002));
  }
  return out;
}

// --- scores ---------------------------------------------------------------

struct Note {
  double midi;  // < 0: rest
  // Length in score steps, not seconds; ForNotes multiplies it by the step time.
  double steps;
};

// Turns a name into a MIDI number, with -1 for a rest. An upper-case letter is the note and a
// lower-case b after it a flat: Ab4 is 9 - 1 + 12 * 5 = 68, and C4 is 60. Bad input throws, either
// here or in stoi when the octave is missing.
double ParsePitch(const std::string& s) {
  static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (s == "r") return -1;
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') throw std::runtime_error("bad note " + s);
  int m = semis[s[0] - 'A'];
  size_t k = 1;
  if (s[k] == '#') ++m, ++k;
  else if (s[k] == 'b') --m, ++k;
  return 12 * (std::stoi(s.substr(k)) + 1) + m;
}

// "E5:2 G5:1 r:1" — pitch and length in steps.
std::vector<Note> ParseLine(const std::string& text) {
  std::vector<Note> notes;
  std::string bars = text;
  // Bar lines are not checked against note lengths. The lengths alone set the time, so a bar with
  // a wrong total shifts everything after it.
  std::replace(bars.begin(), bars.end(), '|', ' ');  // bar lines are only for reading
  std::istringstream in(bars);
  std::string tok;
  while (in >> tok) {
    size_t colon = tok.find(':');
    if (colon == std::string::npos) throw std::runtime_error("bad token " + tok);
    notes.push_back({ParsePitch(tok.substr(0, colon)), std::stod(tok.substr(colon + 1))});
  }
  return notes;
}

// Keeps the written order, which the arpeggio patterns rely on when they pick chord notes by
// index.
std::vector<double> Chord(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) out.push_back(ParsePitch(tok));
  return out;
}

// Calls f(start seconds, note) for each sounding note of a line.
void ForNotes(const std::vector<Note>& line, double step, const std::function<void(double, const Note&)>& f) {
  // Rests move the time on without a call, so the notes after them stay in place.
  double t = 0;
  for (const Note& n : line) {
    if (n.midi >= 0) f(t, n);
    t += n.steps * step;
  }
}

// --- effects --------------------------------------------------------------

// Runs a stereo processor over the buffer. For loops the buffer is run
// twice and only the second pass kept, so echoes of the last bars ring into
// the first ones and the loop point has no seam.
void Process(Stereo& s, bool wrap, const std::function<void(float&, float&, bool)>& step) {
  // The first pass leaves the buffer untouched and only fills the delay lines held by the step, so
  // both passes hear the same dry input. Without wrap the loop starts at pass 1, with empty delay
  // lines.
  for (int pass = wrap ? 0 : 1; pass < 2; ++pass) {
    for (size_t i = 0; i < s.size(); ++i) {
      float l = s.l[i], r = s.r[i];
      step(l, r, pass == 1);
      if (pass == 1) s.l[i] = l, s.r[i] = r;
    }
  }
}

// Ping-pong echo with a darkening feedback path.
void Echo(Stereo& s, double delay, double feedback, double wet, bool wrap) {
  // The delay must come to at least one frame, because d sizes the ring buffers and is the divisor
  // for the position.
  size_t d = Frames(delay), p = 0;
  std::vector<float> bl(d), br(d);
  double lpL = 0, lpR = 0;
  Process(s, wrap, [&](float& l, float& r, bool) {
    // Read before the slot is overwritten: it holds what was stored d frames ago.
    float el = bl[p], er = br[p];
    double in = 0.5 * (l + r);
    // The input enters the left line alone and each line feeds the other, so repeats alternate:
    // left after one delay, right after two, left after three. The 0.35 smoothing acts on every
    // crossing, so later repeats are duller.
    lpL += 0.35 * (in + er * feedback - lpL);
    lpR += 0.35 * (el * feedback - lpR);
    bl[p] = static_cast<float>(lpL);
    br[p] = static_cast<float>(lpR);
    p = (p + 1) % d;
    l = static_cast<float>(l + wet * el);
    r = static_cast<float>(r + wet * er);
  });
}

// Small room: parallel damped combs into two allpasses per side.
void Room(Stereo& s, double wet, bool wrap) {
  // A delay line that feeds itself. The smoothed value goes back at 0.78, so the repeats fade and
  // the high tones fade first.
  struct Comb {
    std::vector<float> buf;
    size_t p = 0;
    double lp = 0;
    float Run(float x) {
      float y = buf[p];
      lp += 0.45 * (y - lp);
      buf[p] = static_cast<float>(x + lp * 0.78);
      p = (p + 1) % buf.size();
      return y;
    }
  };
  // A single pulse comes out at once at -0.5, at full level one buffer length later, then at 0.5,
  // 0.25 and so on. This thickens the sparse repeats of the combs.
  struct Allpass {
    std::vector<float> buf;
    size_t p = 0;
    float Run(float x) {
      float y = buf[p];
      buf[p] = x + y * 0.5f;
      p = (p + 1) % buf.size();
      return y - x * 0.5f;
    }
  };
  // Delay lengths in frames, about 25 to 31 ms for the combs and 10 to 13 ms for the second stage.
  // They differ so that the repeats do not pile up at the same moments.
  const int combs[] = {1116, 1188, 1277, 1356}, alls[] = {556, 441};
  std::vector<Comb> cl, cr;
  std::vector<Allpass> al, ar;
  // The right side's lines are 23 frames longer. Both sides get the same mono input, so this
  // difference is what makes the room sound wide.
  for (int c : combs) cl.push_back({std::vector<float>(c), 0, 0}), cr.push_back({std::vector<float>(c + 23), 0, 0});
  for (int a : alls) al.push_back({std::vector<float>(a), 0}), ar.push_back({std::vector<float>(a + 23), 0});
  Process(s, wrap, [&](float& l, float& r, bool) {
    // The quarter makes up for summing four combs.
    float in = 0.5f * (l + r) * 0.25f, ol = 0, orr = 0;
    for (auto& c : cl) ol += c.Run(in);
    for (auto& c : cr) orr += c.Run(in);
    for (auto& a : al) ol = a.Run(ol);
    for (auto& a : ar) orr = a.Run(orr);
    l = static_cast<float>(l + wet * ol);
    r = static_cast<float>(r + wet * orr);
  });
}

// Adds everything past the loop length back onto the start, then cuts.
void FoldTail(Stereo& s, size_t loop) {
  // With a loop of 4 and a buffer of 6 frames, frames 4 and 5 land on 0 and 1. The modulo also
  // covers a tail longer than the loop. The buffer must be at least loop frames long.
  for (size_t i = loop; i < s.size(); ++i) {
    s.l[i % loop] += s.l[i];
    s.r[i % loop] += s.r[i];
  }
  s.l.resize(loop);
  s.r.resize(loop);
}

// Both channels share one peak and one gain, so the stereo balance stays: a peak of 2 brought to
// -3 dB means a gain of about 0.354 for both. Pass null for b with a mono clip.
void Normalise(std::vector<float>& a, std::vector<float>* b, double peakDb) {
  float peak = 0;
  for (float v : a) peak = std::max(peak, std::abs(v));
  if (b)
    for (float v : *b) peak = std::max(peak, std::abs(v));
  // A silent clip counts as an error, which also keeps the division below away from zero.
  if (peak <= 0) throw std::runtime_error("silent clip");
  float g = static_cast<float>(Db(peakDb) / peak);
  for (float& v : a) v *= g;
  if (b)
    for (float& v : *b) v *= g;
}

// --- music ----------------------------------------------------------------

struct Song {
  double bpm;
  std::vector<std::string> chords;  // one per bar
  std::string lead;                 // eighth-note steps
};

// The level loop: 16 bars of 2.4 s, or 38.4 s. Parts are mixed first, then the tail is folded,
// then echo, room and level follow.
Stereo LevelMusic() {
  const double beat = 60.0 / 100, step = beat / 2, bar = 4 * beat;
  const std::vector<std::string> prog = {"C4 E4 G4", "B3 D4 G4", "A3 C4 E4", "A3 C4 F4"};
  const double roots[] = {36, 43, 45, 41};  // C2 G2 A2 F2
  // One root for each entry of prog, as both are read with b % 4.
  const int bars = 16;
  const std::string lead =
      "E5:2 G5:1 E5:1 C5:2 D5:1 E5:1 | D5:2 B4:1 D5:1 G5:3 r:1 | C5:1 E5:1 A5:2 G5:1 E5:1 C5:2 |"
      "A4:1 C5:1 F5:2 E5:1 D5:1 C5:1 D5:1 |"
      "E5:2 G5:1 E5:1 C6:2 B5:1 G5:1 | A5:1 G5:1 D5:1 B4:1 D5:3 r:1 | E5:1 A5:1 C6:2 B5:1 A5:1 E5:2 |"
      "F5:1 E5:1 D5:1 C5:1 D5:2 G4:2 |"
      "G5:3 E5:1 G5:2 C6:2 | B5:3 G5:1 D5:2 G5:2 | C6:3 A5:1 E5:2 A5:2 | A5:2 G5:1 F5:1 E5:2 D5:2 |"
      "E5:2 G5:1 E5:1 C5:2 D5:1 E5:1 | D5:2 B4:1 D5:1 G5:2 F5:1 D5:1 | C5:1 E5:1 A5:2 G5:1 E5:1 C5:1 E5:1 |"
      "F5:2 A5:1 G5:1 F5:1 E5:1 D5:1 r:1";
  const size_t loop = Frames(bars * bar);
  // Three spare seconds catch the ringing of the last bar's notes, which FoldTail then adds to the
  // start.
  Stereo s(loop + Frames(3));
  Noise noise(1001);

  ForNotes(ParseLine(lead), step, [&](double t, const Note& n) {
    s.Mix(t, Marimba(MidiHz(n.midi)), 0.5, 0.1);
    // Bars 9-12 get a music-box doubling an octave up for lift.
    if (t >= 8 * bar && t < 12 * bar) s.Mix(t, Bell(MidiHz(n.midi + 12), 5), 0.09, 0.3);
  });
  for (int b = 0; b < bars; ++b) {
    const double t0 = b * bar;
    const auto chord = Chord(prog[b % 4]);
    const double root = roots[b % 4];
    for (double m : chord) s.Mix(t0, Pad(MidiHz(m), bar), 0.06, 0);
    if (b >= 4) {  // plucked arpeggio under the tune after the opening phrase
      const int pattern[] = {0, 1, 2, 1, 0, 1, 2, 1};
      for (int k = 0; k < 8; ++k) s.Mix(t0 + k * step, Marimba(MidiHz(chord[pattern[k]]), 0.8), 0.14, -0.45);
    }
    if (b < 4) {
      // Root, then the fifth seven semitones up, two beats each. The 0.05 s cut is shorter than
      // the bass release, so the notes just overlap.
      s.Mix(t0, Bass(MidiHz(root), 2 * beat - 0.05), 0.3, 0);
      s.Mix(t0 + 2 * beat, Bass(MidiHz(root + 7), 2 * beat - 0.05), 0.3, 0);
    } else {
      // Columns are start in beats, semitones above the root, and length in beats. The fourth
      // entry starts on the last beat, an octave up, for 0.45 * 0.6 = 0.27 s.
      const double off[][3] = {{0, 0, 1.4}, {1.5, 0, 0.45}, {2, 7, 0.9}, {3, 12, 0.45}, {3.5, 7, 0.45}};
      for (const auto& o : off) s.Mix(t0 + o[0] * beat, Bass(MidiHz(root + o[1]), o[2] * beat), 0.3, 0);
    }
    // Kicks fall on the first and third beats, and the claps below on the second and fourth.
    for (int k = 0; k < 4; k += 2) s.Mix(t0 + k * beat, Kick(), 0.4, 0);
    for (int k = 0; k < 8; ++k) s.Mix(t0 + k * step, Shaker(noise), k % 2 ? 0.16 : 0.09, 0.35);
    if (b >= 4)
      for (int k = 1; k < 4; k += 2) s.Mix(t0 + k * beat, Clap(noise), 0.12, -0.1);
  }
  // Folding has to come before the wrapped effects: they treat the end of the buffer as running
  // into its start, which is true only once it has the exact loop length.
  FoldTail(s, loop);
  Echo(s, 3 * step, 0.35, 0.22, true);
  Room(s, 0.18, true);
  Normalise(s.l, &s.r, -3);
  return s;
}

// The win loop: 8 bars at 132 beats a minute, about 14.5 s. Chords and roots are read by bar
// number without wrapping, so both lists need an entry for each bar.
Stereo WinMusic() {
  const double beat = 60.0 / 132, step = beat / 2, bar = 4 * beat;
  const std::vector<std::string> prog = {"C4 E4 G4", "C4 F4 A4", "B3 D4 G4", "C4 E4 G4",
                                         "A3 C4 E4", "A3 C4 F4", "A3 D4 F4", "B3 D4 G4"};
  const double roots[] = {36, 41, 43, 36, 45, 41, 38, 43};
  const int bars = 8;
  const std::string lead =
      "G4:1 C5:1 E5:1 G5:3 E5:1 G5:1 | A5:3 F5:1 C5:2 F5:2 | G5:1 F5:1 E5:1 D5:1 B4:2 D5:2 |"
      "C5:2 E5:2 G5:2 C6:2 | C6:3 B5:1 A5:2 E5:2 | F5:2 A5:2 C6:3 A5:1 | D6:2 C6:1 A5:1 F5:2 D5:2 |"
      "B5:1 A5:1 G5:1 F5:1 D5:2 B4:2";
  const size_t loop = Frames(bars * bar);
  Stereo s(loop + Frames(3));
  Noise noise(2002);

  ForNotes(ParseLine(lead), step, [&](double t, const Note& n) {
    // Notes are held for 92 percent of their written length, so repeated ones are struck apart
    // while the release fills the gap.
    s.Mix(t, Brass(MidiHz(n.midi), n.steps * step * 0.92), 0.42, 0.1);
  });
  for (int b = 0; b < bars; ++b) {
    const double t0 = b * bar;
    auto chord = Chord(prog[b]);
    // The added top note, an octave above the lowest, is index 3 in the arpeggio pattern; the pads
    // below use just the first three.
    chord.push_back(chord[0] + 12);
    for (size_t k = 0; k < 3; ++k) s.Mix(t0, Pad(MidiHz(chord[k]), bar), 0.05, 0);
    // Sparkling sixteenth arpeggios up and down the chord, an octave higher.
    const int pattern[] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3};
    // A sixteenth is step / 2, about 0.114 s, and every fourth one is louder to mark the beat.
    for (int k = 0; k < 16; ++k)
      s.Mix(t0 + k * step / 2, Marimba(MidiHz(chord[pattern[k]] + 12), 0.5), k % 4 ? 0.1 : 0.14, -0.5);
    // The bass jumps between the root and its octave on alternate eighths.
    for (int k = 0; k < 8; ++k)
      s.Mix(t0 + k * step, Bass(MidiHz(roots[b] + (k % 2 ? 12 : 0)), step * 0.8), 0.26, 0);
    for (int k = 0; k < 4; k += 2) s.Mix(t0 + k * beat, Kick(), 0.38, 0);
    for (int k = 1; k < 4; k += 2) s.Mix(t0 + k * beat, Clap(noise), 0.14, -0.1);
    for (int k = 0; k < 16; ++k) s.Mix(t0 + k * step / 2, Shaker(noise, 0.05), k % 2 ? 0.1 : 0.06, 0.4);
  }
  FoldTail(s, loop);
  Echo(s, 3 * step, 0.28, 0.16, true);
  Room(s, 0.16, true);
  Normalise(s.l, &s.r, -3);
  return s;
}

// Plays once instead of looping: eight steps of tune, 2.67 s, then a closing chord. So there is no
// tail to fold and the effects run without wrap.
Stereo LoseMusic() {
  const double step = 60.0 / 90 / 2, len = 5.8;
  Stereo s(Frames(len));
  const std::string lead = "E5:1 C5:1 B4:1 A4:1 | Ab4:1 F4:1 G4:2";
  ForNotes(ParseLine(lead), step, [&](double t, const Note& n) {
    s.Mix(t, Marimba(MidiHz(n.midi), 1.6), 0.5, 0.1);
    s.Mix(t, Bell(MidiHz(n.midi + 12), 5), 0.07, 0.3);
  });
  // Start and length are in seconds. The last pad stops 0.7 s before the end, so its 0.6 s release
  // is over before the clip is.
  const struct {
    double at, dur;
    const char* chord;
  } pads[] = {{0, 4 * step, "A3 C4 E4"}, {4 * step, 4 * step, "F3 Ab3 C4"}, {8 * step, len - 8 * step - 0.7, "C4 E4 G4"}};
  for (const auto& p : pads)
    for (double m : Chord(p.chord)) s.Mix(p.at, Pad(MidiHz(m), p.dur), 0.07, 0);
  // Resolving chord, gently rolled from the bottom.
  const auto last = Chord("C4 E4 G4 C5");
  // Chord notes enter 50 ms apart and move from pan -0.3 to 0.3.
  for (size_t k = 0; k < last.size(); ++k) s.Mix(8 * step + 0.05 * k, Marimba(MidiHz(last[k]), 2.5), 0.32, -0.3 + 0.2 * k);
  s.Mix(8 * step, Bass(MidiHz(36), 1.6), 0.3, 0);
  Echo(s, 3 * step / 2, 0.3, 0.2, false);
  Room(s, 0.2, false);
  // Fades the last 1.6 s to silence. It runs after echo and room so that their tails fade as well.
  for (size_t i = 0; i < s.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    float g = static_cast<float>(1 - Smooth((t - (len - 1.6)) / 1.6));
    s.l[i] *= g;
    s.r[i] *= g;
  }
  Normalise(s.l, &s.r, -3);
  return s;
}

// --- effects and voices -------------------------------------------------

Mono MergePop() {
  Mono out(Frames(0.4));
  double phase = 0;
  for (size_t i = 0; i < Frames(0.12); ++i) {  // bubble: a quick upward blip
    double t = static_cast<double>(i) / kRate;
    // Climbs two octaves, from 260 to 1040 Hz, in 45 ms and then stays there.
    phase += kTwoPi * (260 * std::pow(4.0, std::min(1.0, t / 0.045))) / kRate;
    out[i] += static_cast<float>(std::sin(phase) * std::min(1.0, t / 0.002) * std::exp(-t * 38));
  }
  const double sparkle[] = {88, 91, 96, 100};  // E6 G6 C7 E7
  for (int k = 0; k < 4; ++k) {
    // Each bell is shorter by its own delay, so all four end at 0.4 s: the first starts at 0.045 s
    // and lasts 0.355 s.
    Mono b = Bell(MidiHz(sparkle[k]), 16, 0.4 - 0.045 * (k + 1));
    size_t at = Frames(0.045 * (k + 1));
    for (size_t i = 0; i < b.size() && at + i < out.size(); ++i) out[at + i] += static_cast<float>(b[i] * (0.5 - 0.06 * k));
  }
  // Fades the last 30 ms, 1323 frames, of the whole mix, bubble and bells together.
  for (size_t i = 0; i < out.size(); ++i)
    out[i] *= static_cast<float>(std::min(1.0, (out.size() - i) / (0.03 * kRate)));
  return out;
}

// A resonance peak: gain applies at hz and has dropped to half at a distance of width on either
// side.
struct Formant {
  double hz, width, gain;
};

// A voiced sound built from harmonics of f0 weighted by formant peaks:
// cheap, alias-free, and the formants can glide freely.
class Voice {
 public:
  // The weight of harmonic n is n to the power -tilt, so a larger tilt gives a darker voice. The
  // table is filled once because pow for each harmonic and sample would be slow.
  explicit Voice(double tilt) {
    for (int n = 1; n < 400; ++n) weight_.push_back(1 / std::pow(n, tilt));
  }
  // Makes one sample and moves the phase on, so it must be called once per sample in time order.
  // f0 must be above zero.
  double Next(double f0, const std::vector<Formant>& formants) {
    phase_ = std::fmod(phase_ + kTwoPi * f0 / kRate, kTwoPi);
    const double cr = std::cos(phase_), ci = std::sin(phase_);
    // Harmonics stop at 9000 Hz or at the end of the table: 94 of them at 95 Hz, 11 at 780 Hz.
    const int top = std::min(static_cast<int>(weight_.size()), static_cast<int>(std::min(9000.0, kRate * 0.45) / f0));
    double zr = 1, zi = 0, v = 0;
    for (int n = 1; n <= top; ++n) {
      double r = zr * cr - zi * ci;  // zi = sin(n * phase)
      zi = zr * ci + zi * cr;
      zr = r;
      // The peaks are read at the harmonic's own frequency for each sample, so the vowel holds its
      // place while the pitch moves.
      double h = n * f0, w = 0;
      for (const Formant& f : formants) {
        double x = (h - f.hz) / f.width;
        w += f.gain / (1 + x * x);
      }
      v += w * zi * weight_[n - 1];
    }
    return v;
  }

 private:
  std::vector<double> weight_;
  double phase_ = 0;
};

double Lerp(double a, double b, double u) { return a + (b - a) * u; }

// Fills len seconds by calling f(t) per sample.
Mono Render(double len, const std::function<double(double)>& f) {
  // Calls run strictly in time order, once per frame, so f may keep a phase, filter or noise state
  // between them.
  Mono out(Frames(len));
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(f(static_cast<double>(i) / kRate));
  return out;
}

Mono Chirp() {
  double phase = 0;
  return Render(0.3, [&](double t) {
    // Three calls in slots of 0.1 s, each 0.07 s of sound and 0.03 s of silence. Within a call u
    // runs from 0 to 1.
    int k = std::min(2, static_cast<int>(t / 0.1));
    double u = (t - 0.1 * k) / 0.07;
    if (u > 1) return 0.0;
    // Each call glides up an octave: the first from 1800 to 3600 Hz, the third from 2100 to 4200
    // Hz.
    phase += kTwoPi * (1800 + 150 * k) * std::pow(2.0, u) / kRate;
    return AttackRelease(u, 1, 0.08, 0.45) * (std::sin(phase) + 0.2 * std::sin(2 * phase));
  });
}

Mono Squeak() {
  double phase = 0;
  return Render(0.22, [&](double t) {
    bool second = t >= 0.11;
    // The first squeak lasts 0.09 s, leaving a 0.02 s gap; the second fills the rest.
    double u = (t - (second ? 0.11 : 0)) / (second ? 0.11 : 0.09);
    if (u > 1) return 0.0;
    // The pitch arches 30 percent up and back, so the first one peaks near 3380 Hz, with a quick
    // 30 Hz flutter on top.
    double f = (second ? 2800 : 2600) * (1 + 0.3 * std::sin(kPi * u)) * (1 + 0.02 * std::sin(kTwoPi * 30 * t));
    phase += kTwoPi * f / kRate;
    return AttackRelease(u, 1, 0.1, 0.3) * (std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase));
  });
}

Mono Croak() {
  Voice v(0.6);
  const std::vector<Formant> f = {{450, 160, 1}, {1300, 260, 0.6}, {2400, 400, 0.15}};
  return Render(0.45, [&](double t) {
    bool bit = t >= 0.2;
    // Two croaks: 0.15 s, a pause until 0.2 s, then a longer one of 0.2 s.
    double u = bit ? (t - 0.2) / 0.2 : t / 0.15;
    if (u > 1) return 0.0;
    double f0 = (bit ? 95 : 85) * (1 + 0.08 * std::sin(kPi * u));
    // A 28 Hz pulse makes the rattle. Squaring sharpens it, and the 0.3 floor keeps 0.09 of the
    // level between pulses.
    double pulses = std::pow(0.3 + 0.7 * std::max(0.0, std::sin(kTwoPi * 28 * t)), 2);
    return AttackRelease(u, 1, 0.08, 0.3) * pulses * v.Next(f0, f);
  });
}

Mono Boing() {
  double phase = 0;
  return Render(0.5, [&](double t) {
    // The pitch climbs 1.3 octaves, from 120 to about 295 Hz, while a 14 Hz wobble of up to 25
    // percent dies away.
    double f = 120 * std::pow(2.0, 1.3 * t / 0.5) * (1 + 0.25 * std::sin(kTwoPi * 14 * t) * std::exp(-4 * t));
    phase += kTwoPi * f / kRate;
    double env = std::min(1.0, t / 0.003) * std::exp(-t * 3.5) * std::min(1.0, (0.5 - t) / 0.06);
    return env * (std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase));
  });
}

Mono Meow() {
  Voice v(0.8);
  const double len = 0.55;
  // "m-i" to "a" to "ow": the two lower formants glide between vowels.
  const double keys[][3] = {{0, 300, 2300}, {0.25, 320, 2200}, {0.5, 850, 1400}, {0.75, 600, 1000}, {1, 480, 820}};
  return Render(len, [&](double t) {
    double u = t / len;
    // Finds the pair of keys around u; stopping at 3 keeps keys[k + 1] inside the five rows. At u
    // = 0.6, k is 2 and w is 0.352, so the first formant is about 762 Hz on its way from 850 to
    // 600.
    int k = 0;
    while (k < 3 && u > keys[k + 1][0]) ++k;
    double w = Smooth((u - keys[k][0]) / (keys[k + 1][0] - keys[k][0]));
    std::vector<Formant> f = {{Lerp(keys[k][1], keys[k + 1][1], w), 120, 1},
                              {Lerp(keys[k][2], keys[k + 1][2], w), 200, 0.7},
                              {2900, 400, 0.2}};
    // Rises from 520 to 720 Hz at u = 0.35, returns by 0.7 and sinks to 440 Hz at the end.
    double f0 = 520 + 200 * std::sin(kPi * std::min(1.0, u / 0.7)) - 80 * Smooth((u - 0.6) / 0.4);
    f0 *= 1 + 0.01 * std::sin(kTwoPi * 6 * t);
    double env = Smooth(t / 0.08) * std::min(1.0, (len - t) / 0.12);
    return env * v.Next(f0, f);
  });
}

Mono Woof() {
  Voice v(0.7);
  Noise noise(3003);
  Biquad bp(Biquad::Type::BandPass, 800, 1.2);
  const double len = 0.26;
  return Render(len, [&](double t) {
    // The mouth opens during the first 30 percent of the bark, about 78 ms, and both lower
    // formants rise with it.
    double u = t / len, open = Smooth(u / 0.3);
    std::vector<Formant> f = {{Lerp(350, 620, open), 200, 1}, {Lerp(800, 1150, open), 250, 0.5}, {2400, 400, 0.1}};
    double f0 = 110 + 60 * std::exp(-t * 14);
    double env = std::min(1.0, t / 0.008) * std::exp(-t * 9) * std::min(1.0, (len - t) / 0.04);
    // The noise has an extra, faster decay, so it roughens the start and leaves the voice alone
    // after that.
    return env * (v.Next(f0, f) + 3 * bp(noise.Next()) * std::exp(-t * 25));
  });
}

Mono Oink() {
  Voice v(0.5);
  const std::vector<Formant> f = {{300, 120, 0.8}, {1000, 90, 1}, {2500, 200, 0.35}};
  return Render(0.4, [&](double t) {
    bool second = t >= 0.2;
    // Two grunts of 0.16 s, each followed by 0.04 s of silence.
    double u = (t - (second ? 0.2 : 0)) / 0.16;
    if (u > 1) return 0.0;
    double f0 = (second ? 165 : 185) * (1 + 0.12 * std::sin(kPi * u));
    // A 42 Hz swing of the level between 0.3 and 1 gives the snorting roughness.
    double rough = 0.65 + 0.35 * std::sin(kTwoPi * 42 * t);
    return AttackRelease(u, 1, 0.1, 0.35) * rough * v.Next(f0, f);
  });
}

Mono Honk() {
  Voice v(0.3);
  const std::vector<Formant> f = {{700, 200, 0.7}, {1600, 180, 1}, {2800, 300, 0.4}};
  const double len = 0.35;
  return Render(len, [&](double t) {
    double u = t / len;
    // The pitch arches from 330 to 370 Hz over the first two thirds, then stays at 330 with a
    // light vibrato.
    double f0 = (330 + 40 * std::sin(kPi * std::min(1.0, u * 1.5))) * (1 + 0.012 * std::sin(kTwoPi * 6 * t));
    return AttackRelease(t, len, 0.015, 0.07) * v.Next(f0, f);
  });
}

Mono Growl() {
  Voice v(1.2);
  const std::vector<Formant> f = {{350, 180, 1}, {800, 250, 0.45}};
  const double len = 0.6;
  return Render(len, [&](double t) {
    // Two wobbles at unrelated speeds keep the growl from sounding regular.
    double wob = 1 + 0.05 * std::sin(kTwoPi * 5.3 * t) + 0.03 * std::sin(kTwoPi * 8.7 * t);
    double rough = 0.6 + 0.4 * std::sin(kTwoPi * 22 * t);
    double env = Smooth(t / 0.08) * std::min(1.0, (len - t) / 0.15);
    return env * rough * v.Next(78 * wob, f);
  });
}

Mono Trumpet() {
  Voice v(0.5);
  Noise noise(4004);
  Biquad hp(Biquad::Type::HighPass, 2000, 0.7);
  const std::vector<Formant> f = {{900, 250, 0.8}, {2200, 350, 1}, {3500, 500, 0.35}};
  const double len = 0.6;
  return Render(len, [&](double t) {
    // Fast at first and slowing towards the top: halfway through the 0.35 s rise it is at 0.75, or
    // 690 Hz of the way from 420 to 780.
    double rise = 1 - std::pow(1 - std::min(1.0, t / 0.35), 2);
    double vib = 1 + 0.03 * Smooth((t - 0.2) / 0.25) * std::sin(kTwoPi * 7 * t);
    double f0 = Lerp(420, 780, rise) * vib;
    double env = AttackRelease(t, len, 0.03, 0.12);
    return env * (v.Next(f0, f) + 0.6 * hp(noise.Next()));
  });
}

// --- output ---------------------------------------------------------------

struct Clip {
  std::string name;
  // One vector for each channel, left before right. There must be at least one, and all must be
  // equally long, as both writers take the length from the first.
  std::vector<std::vector<float>> channels;
};

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// Owns the file handle. The destructor closes it without checking, so a writer has to call Close
// itself to learn of data that failed to reach the disk.
class File {
 public:
  explicit File(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
    Check(f_ != nullptr, "cannot open " + path + " for writing");
  }
  ~File() {
    if (f_) std::fclose(f_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  void Write(const void* data, size_t n) { Check(std::fwrite(data, 1, n, f_) == n, "cannot write " + path_); }
  void Close() {
    int rc = std::fclose(f_);
    // Cleared before the check can throw, so the destructor does not close the handle a second
    // time.
    f_ = nullptr;
    Check(rc == 0, "cannot write " + path_);
  }

 private:
  std::string path_;
  FILE* f_;
};

// Encodes in a fixed order: set up the encoder, write the header packets, feed the samples in
// pieces, mark the end, and flush what is left.
void WriteOgg(const std::string& path, const Clip& clip, int serial) {
  const int ch = static_cast<int>(clip.channels.size());
  const size_t frames = clip.channels[0].size();
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, ch, kRate, 0.4f) != 0) {
    vorbis_info_clear(&vi);
    throw std::runtime_error("vorbis encoder setup failed for " + path);
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", clip.name.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);  // fixed serial keeps the file identical between builds

  // Releases in reverse order of setup. vi goes last because the encoder state refers to it.
  auto cleanup = [&] {
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
  };
  // The library's structs have no destructors, so cleanup must run on both the normal and the
  // throwing way out.
  try {
    File out(path);
    ogg_page og;
    auto writePage = [&] {
      out.Write(og.header, static_cast<size_t>(og.header_len));
      out.Write(og.body, static_cast<size_t>(og.body_len));
    };
    ogg_packet header, comments, codebooks;
    // A Vorbis stream must begin with these three packets in this order. Flushing afterwards
    // closes their page, so audio starts on a new one.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &og)) writePage();

    // Moves finished work along: blocks of samples become packets, and packets become pages.
    // pageout hands over a page when enough data has gathered; the rest waits for later calls or
    // the final flush.
    auto drain = [&] {
      while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet op;
        while (vorbis_bitrate_flushpacket(&vd, &op)) {
          ogg_stream_packetin(&os, &op);
          while (ogg_stream_pageout(&os, &og)) writePage();
        }
      }
    };
    const size_t chunk = 4096;
    for (size_t pos = 0; pos < frames; pos += chunk) {
      // The last piece is usually shorter: 1693440 frames make 413 full pieces and one of 1792.
      const size_t n = std::min(chunk, frames - pos);
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (int c = 0; c < ch; ++c) std::copy_n(clip.channels[c].begin() + pos, n, buf[c]);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      drain();
    }
    // Writing zero samples tells the encoder that the stream ends, so the drain after it gets the
    // remaining packets, the last marked as final.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og)) writePage();
    out.Close();
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}

void WriteWav(const std::string& path, const Clip& clip) {
  const uint16_t ch = static_cast<uint16_t>(clip.channels.size());
  const uint32_t frames = static_cast<uint32_t>(clip.channels[0].size());
  std::vector<uint8_t> data;
  // Writes the lowest byte first, as WAV requires, whatever the machine's own byte order.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const uint32_t bytes = frames * ch * 2;
  data.insert(data.end(), {'R', 'I', 'F', 'F'});
  // The size field leaves out its own eight leading bytes: 4 for WAVE, 24 for the format chunk and
  // 8 for the data chunk's head make 36, plus the samples.
  put(36 + bytes, 4);
  data.insert(data.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // Chunk length, PCM format, channels, rate, bytes per second, bytes per frame and bits per
  // sample. Stereo gives 176400 bytes per second and 4 per frame.
  put(16, 4), put(1, 2), put(ch, 2), put(kRate, 4), put(kRate * ch * 2, 4), put(ch * 2, 2), put(16, 2);
  data.insert(data.end(), {'d', 'a', 't', 'a'});
  put(bytes, 4);
  for (uint32_t i = 0; i < frames; ++i)
    for (uint16_t c = 0; c < ch; ++c) {
      // Clamping comes first so that an overshoot flattens at full scale instead of wrapping to
      // the opposite sign.
      long s = std::lround(std::clamp(clip.channels[c][i], -1.0f, 1.0f) * 32767.0f);
      put(static_cast<uint32_t>(static_cast<int16_t>(s)) & 0xFFFF, 2);
    }
  File out(path);
  out.Write(data.data(), data.size());
  out.Close();
}

// The music functions have already set their level, so this only moves the channels over.
Clip FromStereo(const std::string& name, Stereo s) { return {name, {std::move(s.l), std::move(s.r)}}; }
Clip FromMono(const std::string& name, Mono m) {
  Normalise(m, nullptr, -6);  // effects overlap freely, so they stay well under full scale
  return {name, {std::move(m)}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--wav")) {
    std::fprintf(stderr, "usage: %s OUTDIR [--wav WAVDIR]\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path outDir = argv[1];
    const std::string wavDir = argc == 4 ? argv[3] : "";
    std::filesystem::create_directories(outDir);
    if (!wavDir.empty()) std::filesystem::create_directories(wavDir);

    // The list holds functions, not finished clips, so a clip is rendered when its turn comes and
    // freed before the next.
    const std::vector<std::pair<std::string, std::function<Clip()>>> clips = {
        {"level", [] { return FromStereo("level", LevelMusic()); }},
        {"win", [] { return FromStereo("win", WinMusic()); }},
        {"lose", [] { return FromStereo("lose", LoseMusic()); }},
        {"merge", [] { return FromMono("merge", MergePop()); }},
        {"voice_chirp", [] { return FromMono("voice_chirp", Chirp()); }},
        {"voice_squeak", [] { return FromMono("voice_squeak", Squeak()); }},
        {"voice_croak", [] { return FromMono("voice_croak", Croak()); }},
        {"voice_boing", [] { return FromMono("voice_boing", Boing()); }},
        {"voice_meow", [] { return FromMono("voice_meow", Meow()); }},
        {"voice_woof", [] { return FromMono("voice_woof", Woof()); }},
        {"voice_oink", [] { return FromMono("voice_oink", Oink()); }},
        {"voice_honk", [] { return FromMono("voice_honk", Honk()); }},
        {"voice_growl", [] { return FromMono("voice_growl", Growl()); }},
        {"voice_trumpet", [] { return FromMono("voice_trumpet", Trumpet()); }},
    };
    // Counts up in list order. Inserting a clip in the middle changes the serial, and so the
    // bytes, of each Ogg file after it.
    int serial = 0x575a0001;
    for (const auto& [name, make] : clips) {
      const Clip clip = make();
      WriteOgg((outDir / (name + ".ogg")).string(), clip, serial++);
      if (!wavDir.empty()) WriteWav((std::filesystem::path(wavDir) / (name + ".wav")).string(), clip);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wobble_soundgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
