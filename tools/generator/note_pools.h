#pragma once
// The words and sentences the generator builds its notes from, in UTF-8.
// The generator converts them to Shift-JIS once.

#include <span>

namespace karuno::generator {

struct NotePools {
    std::span<const char* const> nouns;          // 夜, 海, 約束 ...
    std::span<const char* const> adjectives;     // 青い, 遠い ...
    std::span<const char* const> katakanaWords;  // full- and half-width
    std::span<const char* const> englishWords;
    std::span<const char* const> familyNames;
    std::span<const char* const> givenNames;
    std::span<const char* const> foreignNames;   // full- and half-width
    std::span<const char* const> countries;
    std::span<const char* const> media;
    std::span<const char* const> studios;
    std::span<const char* const> publishers;
    std::span<const char* const> remarks;
    std::span<const char* const> cities;
    std::span<const char* const> access;
    std::span<const char* const> hours;
    std::span<const char* const> dishes;
    std::span<const char* const> triviaTopics;
    // Comment sentences per category; "{N}" stands for a name, "{T}" for a title.
    std::span<const char* const> commonSentences;
    std::span<const char* const> categorySentences[6];
    // Recipes: ingredients, and the steps of a recipe in their order.
    std::span<const char* const> ingredients;
    std::span<const char* const> firstSteps;
    std::span<const char* const> middleSteps;
    std::span<const char* const> lastSteps;
};

const NotePools& Pools();

}  // namespace karuno::generator
