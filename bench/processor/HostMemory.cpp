// The memory the plug-in adds to a host, measured as a host would see it: a
// bare program (no framework of its own) loads the built VST3 bundle's shared
// library, creates the component and its edit controller through the
// factory, prepares them at a rate (blocks of 512, stereo out) and plays a
// chord for a second of audio in blocks: once as a fresh instance sounds
// (its effects off), once with every effect switched on from the first block. The process's resident pages and
// their peak (VmRSS, VmHWM in /proc/self/status) are read before loading and
// after each step; "added" is the peak minus the host alone. Everything the
// plug-in brings counts: the library's touched code and data, its static
// tables, its threads' stacks, the framework's singletons and the heap.
//
// Each rate runs in a child process of its own, so that peaks do not carry
// over. Usage: quorvane_host_memory [path to the bundle's .so] [rates...]
// (by default the bundle this build made, at 48, 96 and 192 kHz).
// Not a benchmark of the Google kind: the figure is a size, taken once.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Steinberg;

namespace
{
struct Resident
{
    double rssMiB = 0.0, peakMiB = 0.0;
};

Resident readResident()
{
    Resident resident;
    if (auto* status = std::fopen ("/proc/self/status", "r"))
    {
        char text[256];
        while (std::fgets (text, sizeof (text), status) != nullptr)
        {
            long kiB = 0;
            if (std::sscanf (text, "VmRSS: %ld kB", &kiB) == 1)
                resident.rssMiB = (double) kiB / 1024.0;
            else if (std::sscanf (text, "VmHWM: %ld kB", &kiB) == 1)
                resident.peakMiB = (double) kiB / 1024.0;
        }
        std::fclose (status);
    }
    return resident;
}

// The chord's note-ons, all at the start of the first block.
class NoteList final : public Vst::IEventList
{
public:
    explicit NoteList (std::vector<Vst::Event> eventsToPlay) : events (std::move (eventsToPlay)) {}

    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= (int32) events.size())
            return kInvalidArgument;
        e = events[(size_t) index];
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Vst::Event&) override { return kNotImplemented; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (std::memcmp (iid, Vst::IEventList_iid, sizeof (TUID)) == 0 || std::memcmp (iid, FUnknown_iid, sizeof (TUID)) == 0)
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<Vst::Event> events;
};

// Sets each of the given parameters to 1 at the start of the block.
class SwitchesOn final : public Vst::IParameterChanges
{
public:
    explicit SwitchesOn (std::vector<Vst::ParamID> ids)
    {
        for (auto id : ids)
            queues.push_back (Queue { id });
    }

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    struct Queue final : public Vst::IParamValueQueue
    {
        explicit Queue (Vst::ParamID parameter) : id (parameter) {}

        Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return 1; }

        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
        {
            if (index != 0)
                return kInvalidArgument;
            sampleOffset = 0;
            value = 1.0;
            return kResultOk;
        }

        tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kNotImplemented; }

        tresult PLUGIN_API queryInterface (const TUID, void** object) override
        {
            *object = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        Vst::ParamID id;
    };

    std::vector<Queue> queues;
};

// The ids of the effects' on switches: the parameters titled "… Bypass".
std::vector<Vst::ParamID> effectSwitches (Vst::IEditController& controller)
{
    std::vector<Vst::ParamID> ids;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) != kResultOk)
            continue;

        std::u16string title;
        for (auto* c = info.title; *c != 0; ++c)
            title.push_back ((char16_t) *c);
        if (title.size() > 7 && title.compare (title.size() - 7, 7, u" Bypass") == 0)
            ids.push_back (info.id);
    }
    return ids;
}

// With QUORVANE_HOST_MEMORY_MAPS set, where the resident pages lie after a
// step: per mapped file (anonymous memory, the heap and stacks under their
// kernel names), resident and privately written KiB, largest first.
void printMaps (const char* step)
{
    if (std::getenv ("QUORVANE_HOST_MEMORY_MAPS") == nullptr)
        return;

    struct Mapped
    {
        std::string name;
        long residentKiB = 0, dirtyKiB = 0;
    };
    std::vector<Mapped> mapped;
    if (auto* maps = std::fopen ("/proc/self/smaps", "r"))
    {
        char text[4096];
        Mapped* current = nullptr;
        while (std::fgets (text, sizeof (text), maps) != nullptr)
        {
            long kiB = 0;
            char name[4096] = "";
            unsigned long from = 0, to = 0;
            if (std::sscanf (text, "%lx-%lx %*s %*s %*s %*s %4095s", &from, &to, name) >= 2)
            {
                std::string key = name[0] != 0 ? name : "[anonymous]";
                current = nullptr;
                for (auto& m : mapped)
                    if (m.name == key)
                        current = &m;
                if (current == nullptr)
                    current = &mapped.emplace_back (Mapped { key });
            }
            else if (current != nullptr && std::sscanf (text, "Rss: %ld kB", &kiB) == 1)
                current->residentKiB += kiB;
            else if (current != nullptr && std::sscanf (text, "Private_Dirty: %ld kB", &kiB) == 1)
                current->dirtyKiB += kiB;
        }
        std::fclose (maps);
    }
    std::sort (mapped.begin(), mapped.end(), [] (auto& a, auto& b) { return a.residentKiB > b.residentKiB; });
    std::printf ("  after %s:\n", step);
    for (auto& m : mapped)
        if (m.residentKiB >= 64)
            std::printf ("    %7ld KiB resident %7ld written  %s\n", m.residentKiB, m.dirtyKiB, m.name.c_str());
}

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "host memory: %s\n", what);
    std::_Exit (1);
}

template <typename Interface>
Interface* query (FUnknown* from, const TUID iid)
{
    void* object = nullptr;
    if (from == nullptr || from->queryInterface (iid, &object) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (object);
}

// One rate, in this process: prints one line of figures.
void measure (const char* libraryPath, double rate, bool effectsOn)
{
    constexpr int blockSize = 512;
    const auto alone = readResident();
    printMaps ("nothing");

    auto* library = dlopen (libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        fail (dlerror());

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFunction> (dlsym (library, "ModuleEntry"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (library, "GetPluginFactory"));
    const auto loaded = readResident();
    printMaps ("loading");
    if (entry == nullptr || getFactory == nullptr || ! entry (library))
        fail ("not a VST3 module");

    auto* factory = getFactory();
    if (factory == nullptr)
        fail ("no factory");

    Vst::IComponent* component = nullptr;
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
    }
    if (component == nullptr || component->initialize (nullptr) != kResultOk)
        fail ("no component");
    const auto componentMade = readResident();
    printMaps ("creating the component");

    // A host creates the edit controller beside the component.
    Vst::IEditController* controller = query<Vst::IEditController> (component, Vst::IEditController_iid);
    if (controller == nullptr)
    {
        TUID controllerId {};
        if (component->getControllerClassId (controllerId) == kResultOk)
            factory->createInstance (controllerId, Vst::IEditController_iid, reinterpret_cast<void**> (&controller));
        if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
            fail ("no edit controller");
    }
    // and connects the two, as a host does.
    auto* componentPoint = query<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
    auto* controllerPoint = query<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }
    const auto created = readResident();
    printMaps ("creating the controller");

    auto* processor = query<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
    if (processor == nullptr)
        fail ("no audio processor");

    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    const auto numInputs = component->getBusCount (Vst::kAudio, Vst::kInput);
    std::vector<Vst::SpeakerArrangement> inputs ((size_t) numInputs, stereo);
    processor->setBusArrangements (inputs.data(), numInputs, &stereo, 1);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    component->activateBus (Vst::kEvent, Vst::kInput, 0, true);

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, rate };
    if (processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
        fail ("not prepared");
    processor->setProcessing (true);
    const auto prepared = readResident();
    printMaps ("preparing");

    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };
    Vst::AudioBusBuffers output {};
    output.numChannels = 2;
    output.channelBuffers32 = channels;

    std::vector<Vst::Event> chord;
    for (int16 pitch : { 48, 52, 55, 59, 62, 64, 67, 71 })
    {
        Vst::Event note {};
        note.type = Vst::Event::kNoteOnEvent;
        note.noteOn.pitch = pitch;
        note.noteOn.velocity = 0.8f;
        note.noteOn.noteId = -1;
        chord.push_back (note);
    }
    NoteList notes (std::move (chord)), none ({});
    SwitchesOn switches (effectsOn ? effectSwitches (*controller) : std::vector<Vst::ParamID> {});
    if (effectsOn && switches.getParameterCount() != 6)
        fail ("the six effect switches were not found");

    for (int block = 0; block < (int) (rate / blockSize); ++block)
    {
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputEvents = block == 0 ? &notes : &none;
        data.inputParameterChanges = block == 0 ? &switches : nullptr;
        processor->process (data);

        // The switches reach the effect chain through the message thread.
        if (block == 0 && effectsOn)
            usleep (300000);
    }
    const auto played = readResident();
    printMaps ("playing");

    // Resident memory added after each step, then the peak added.
    std::printf ("%-11s %6.0f Hz  host alone %5.2f MiB  loaded +%5.2f  component +%5.2f  controller +%5.2f  prepared +%5.2f"
                 "  played +%5.2f  peak added %5.2f MiB\n",
                 effectsOn ? "effects on" : "effects off", rate, alone.peakMiB, loaded.rssMiB - alone.rssMiB, componentMade.rssMiB - alone.rssMiB,
                 created.rssMiB - alone.rssMiB, prepared.rssMiB - alone.rssMiB, played.rssMiB - alone.rssMiB,
                 played.peakMiB - alone.peakMiB);
    std::fflush (stdout);

    processor->setProcessing (false);
    component->setActive (false);
    std::_Exit (0);   // the figures are taken; tearing down proves nothing here
}
} // namespace

int main (int argc, char** argv)
{
#ifdef QUORVANE_BUNDLE_LIBRARY
    std::string libraryPath = QUORVANE_BUNDLE_LIBRARY;
#else
    std::string libraryPath;
#endif
    if (argc > 1)
        libraryPath = argv[1];
    if (libraryPath.empty())
        fail ("usage: quorvane_host_memory path/to/Quorvane.so [rates...]");

    std::vector<double> rates;
    for (int i = 2; i < argc; ++i)
        rates.push_back (std::atof (argv[i]));
    if (rates.empty())
        rates = { 48000.0, 96000.0, 192000.0 };

    // One measurement in this process, for heap profilers that do not follow forks.
    if (std::getenv ("QUORVANE_HOST_MEMORY_NO_FORK") != nullptr)
        measure (libraryPath.c_str(), rates.front(), false);

    for (auto effectsOn : { false, true })
    {
        for (auto rate : rates)
        {
            const auto child = fork();
            if (child == 0)
                measure (libraryPath.c_str(), rate, effectsOn);

            int status = 0;
            waitpid (child, &status, 0);
            if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
                return 1;
        }
    }
    return 0;
}
