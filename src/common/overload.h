// One callable made of several lambdas, for std::visit over a variant:
//   std::visit(common::Overload{[](const A&) { … }, [](const B&) { … }}, value);
#pragma once

namespace common {

template <class... Lambdas>
struct Overload : Lambdas... {
  using Lambdas::operator()...;
};

}  // namespace common
