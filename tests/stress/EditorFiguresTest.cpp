#include "stress/EditorDriver.h"
#include "stress/StressHarness.h"
#include "support/DesktopLock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>

// Figures, not checks: the message thread's CPU time with the editor open at
// its design size while a held chord moves the bodies (panel timer, stage
// timer and repaints in the software renderer), and the process's peak
// memory. Run on demand:
//   xvfb-run -a build/tests/stress_tests --gtest_also_run_disabled_tests --gtest_filter='EditorFigures.*'

namespace
{
    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    std::string peakMemory()
    {
        std::ifstream status ("/proc/self/status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("VmHWM:", 0) == 0)
                return line.substr (6);
        return "unknown";
    }
} // namespace

TEST (EditorFigures, DISABLED_CpuShareAndPeakMemoryAtDesignSize)
{
    const TestSupport::DesktopLock desktop;
    DorrikProcessor processor;
    Stress::prepare (processor, 256);
    Stress::AudioThread audio (processor, 256, 31, Stress::AudioThread::Midi::none);
    audio.pace (true);
    audio.start();

    auto editor = Stress::openEditor (processor);
    ASSERT_NE (editor, nullptr);
    editor->setSize (1060, 800);
    for (int note : { 48, 55, 60, 64 })
        processor.keyboardState.noteOn (1, note, 0.8f);
    Stress::pumpMessages (1000);

    const double seconds = Stress::runSeconds (5.0);
    const double cpuBefore = threadCpuSeconds();
    const double wallBefore = juce::Time::getMillisecondCounterHiRes();
    Stress::pumpMessages (juce::roundToInt (seconds * 1000.0));
    const double cpu = threadCpuSeconds() - cpuBefore;
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) * 0.001;

    std::printf ("message thread with the editor open at 1060 x 800: %.1f%% of one core over %.1f s\n",
                 100.0 * cpu / wall, wall);
    std::printf ("peak memory with the editor open:%s\n", peakMemory().c_str());

    processor.keyboardState.allNotesOff (0);
    editor.reset();
    audio.stop();
}
