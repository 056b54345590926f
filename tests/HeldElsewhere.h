#pragma once

// Something another thread holds from construction until destruction, as a
// thread that took a lock (or is in the middle of a walk) and was preempted
// there holds it: hold takes it, calls whileHeld, and lets go once whileHeld
// returns, which it does when the object goes. The constructor returns once
// it is held.

#include <chrono>
#include <functional>
#include <future>
#include <thread>

class HeldElsewhere
{
public:
    using Hold = std::function<void (const std::function<void()>& whileHeld)>;

    explicit HeldElsewhere (Hold hold)
        : holder ([this, hold = std::move (hold)]
          {
              hold ([this]
              {
                  taken.set_value();
                  letGo.get_future().wait_for (std::chrono::minutes (1));
              });
          })
    {
        taken.get_future().wait_for (std::chrono::seconds (30));
    }

    ~HeldElsewhere()
    {
        letGo.set_value();
        holder.join();
    }

    HeldElsewhere (const HeldElsewhere&) = delete;
    HeldElsewhere& operator= (const HeldElsewhere&) = delete;

private:
    std::promise<void> taken, letGo;
    std::thread holder;
};
