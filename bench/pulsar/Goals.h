#pragma once

#include <QList>
#include <QString>

#include <optional>

// The goals with the figure measured for each, printed as one block at the end.
class Goals
{
public:
    // met: nothing when the figure could not be measured in this run.
    void add(const QString& goal, const QString& figure, std::optional<bool> met);
    void print(int count) const;

private:
    struct Goal {
        QString goal;
        QString figure;
        std::optional<bool> met;
    };
    QList<Goal> FGoals;
};
