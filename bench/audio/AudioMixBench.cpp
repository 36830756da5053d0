// One 10 ms output block (480 frames, 48 kHz float stereo) of MixBlock + AdvanceSources
// over 128 looping sources: 64 mono 16-bit at 44,100 Hz (resampled) and 64 stereo 16-bit
// at 48,000 Hz, half of each panned by position, half unspatialised. Variants add a
// reverb and a compressor on the main bus, or spread the sources over 4 buses with an
// EQ of four peak bands each. Counter: CPU time of a block against its 10 ms of sound.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KXAL/src/Audio_Tables.h"
#include "KXAL/src/Effects/FilterEffects.h"
#include "KXAL/src/KXAL.h"
#include "KXAL/src/KXOpenAL/ALBuffer.h"
#include "KXAL/src/KXOpenAL/ALCcontext.h"
#include "KXAL/src/KXOpenAL/ALCdevice.h"
#include "KXAL/src/KXOpenAL/ALMixer.h"
#include "KXAL/src/Mixer/AudioMixer.h"
#include "KXAL/src/Sources/ALSource.h"

namespace {

constexpr int32_t kFrames = 480;
enum Variant { kPlain, kMainEffects, kFourBuses };

class MixScene {
public:
  explicit MixScene(Variant variant) {
    m_device.format = AL_FORMAT_STEREO_FLOAT32;
    SetupSpeakers(&m_device);
    m_context = kxalcCreateContext(&m_device, nullptr);
    kxalcMakeContextCurrent(m_context);
    m_mixer = AudioMixer_Create();
    m_mono.resize(44100 * 2);
    m_stereo.resize(48000 * 2 * 2);
    for (size_t i = 0; i < m_mono.size(); ++i) m_mono[i] = int16_t((i * 37) % 20000 - 10000);
    for (size_t i = 0; i < m_stereo.size(); ++i) m_stereo[i] = int16_t((i * 53) % 20000 - 10000);
    const uint32_t mono = Buffer(AL_FORMAT_MONO16, m_mono.data(), m_mono.size() * 2, 44100);
    const uint32_t stereo = Buffer(AL_FORMAT_STEREO16, m_stereo.data(), m_stereo.size() * 2, 48000);

    std::vector<AudioBus*> buses;
    if (variant == kFourBuses) {
      for (int b = 0; b < 4; ++b) {
        AudioBus* bus = m_mixer->FindBus(m_mixer->CreateBus());
        bus->emitters.push_back(&m_emitter); // a bus runs its effects only with emitters
        bus->SetSlot(0, Eq());
        buses.push_back(bus);
      }
    } else if (variant == kMainEffects) {
      const double reverb[] = {0, 0.7, 0.3, 0.35};
      const double compressor[] = {0, 1, 0.3, 4, 0.01, 0.1, 1};
      m_mixer->MainBus().SetSlot(0, m_mixer->FindEffect(m_mixer->CreateEffect(EFFECT_REVERB1, reverb)));
      m_mixer->MainBus().SetSlot(1, m_mixer->FindEffect(m_mixer->CreateEffect(EFFECT_COMPRESSOR, compressor)));
    }
    for (int i = 0; i < 128; ++i) {
      uint32_t id = 0;
      kxalGenSources(1, &id);
      kxalSourcei(id, AL_BUFFER, int32_t(i < 64 ? mono : stereo));
      kxalSourcei(id, AL_LOOPING, 1);
      kxalSourcef(id, AL_GAIN, 0.05f);
      if (i % 2) kxalSourcei(id, AL_NO_SPATIALISATION_KX, 1);
      else kxalSource3f(id, AL_POSITION, float(i % 7) - 3.0f, 0.0f, -2.0f);
      if (!buses.empty()) kxalSourcep(id, AL_BUS_KX, buses[size_t(i) % buses.size()]);
      kxalSourcePlay(id);
    }
    m_out.resize(size_t(kFrames) * 2);
  }
  ~MixScene() {
    kxalcMakeContextCurrent(nullptr);
    ALSource_DeleteAll(*m_context);
    ALBuffer_DeleteAll(m_context);
    kxalcDestroyContext(m_context);
    AudioMixer_Free();
  }

  void Block() {
    MixBlock(&m_device, m_out.data(), kFrames);
    AdvanceSources(&m_device, kFrames);
    benchmark::DoNotOptimize(m_out.data());
  }

private:
  uint32_t Buffer(uint32_t format, const void* data, size_t bytes, int32_t rate) {
    uint32_t id = 0;
    kxalGenBuffers(1, &id);
    kxalBufferData(id, format, data, int32_t(bytes), rate);
    return id;
  }
  std::shared_ptr<AudioEffect> Eq() {
    const double none[] = {0};
    std::shared_ptr<AudioEffect> eq = m_mixer->FindEffect(m_mixer->CreateEffect(EFFECT_EQ, none));
    for (int band = 0; band < 4; ++band) {
      const double peak[] = {0, 250.0 * (band + 1) * (band + 1), 2, 1.5};
      std::shared_ptr<AudioEffect> filter = m_mixer->FindEffect(m_mixer->CreateEffect(EFFECT_PEAKEQ, peak));
      static_cast<EQEffect*>(eq.get())->SetBand(band, filter);
    }
    return eq;
  }

  // Not started: the benchmark is the device thread.
  ALCdevice_null m_device;
  ALCcontext* m_context;
  AudioMixer* m_mixer;
  AudioEmitter m_emitter;
  std::vector<int16_t> m_mono, m_stereo;
  std::vector<float> m_out;
};

void MixBlocks(benchmark::State& state, Variant variant) {
  MixScene scene(variant);
  for (auto _ : state) scene.Block();
  // CPU time of one block over the 10 ms it plays for.
  state.counters["realtime_ratio"] =
      benchmark::Counter(double(state.iterations()) * 0.010, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(MixBlocks, plain, kPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MixBlocks, main_reverb_compressor, kMainEffects)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MixBlocks, four_buses_eq, kFourBuses)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
