#pragma once

class QObject;

// What receives "reshuffle the current view" requests: the records view controller.
class LCShuffleTarget
{
public:
    virtual ~LCShuffleTarget() = default;
    // Reshuffles the records of the current view; sender is the control that asked.
    virtual void quiven(QObject *sender) = 0;
};
