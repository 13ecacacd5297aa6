// Names a row of a parameterised table after the row's Name field.
#pragma once

#include <string>

#include <gtest/gtest.h>

struct TCaseName {
    template <class TRow>
    std::string operator()(const testing::TestParamInfo<TRow>& info) const
    {
        return info.param.Name;
    }
};
