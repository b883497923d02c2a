// env_setting.h: test support: an environment variable set (or, for a null value,
// unset) for one scope. The variable's earlier state (its value, or its absence) comes
// back when the scope ends, also when a failed assertion ends the test early, so no
// later test sees it.
#ifndef ENV_SETTING_H
#define ENV_SETTING_H

#include <cstdlib>
#include <optional>
#include <string>

struct ENV_SETTING {
    std::string name;
    std::optional<std::string> earlier;

    ENV_SETTING(const char *variable, const char *value) : name(variable) {
        if (const char *now = std::getenv(variable)) earlier = now;
        if (value != nullptr)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }
    ~ENV_SETTING() {
        if (earlier)
            setenv(name.c_str(), earlier->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ENV_SETTING(const ENV_SETTING &) = delete;
    ENV_SETTING &operator=(const ENV_SETTING &) = delete;
};

#endif   // ENV_SETTING_H
