// Assembly of the sound players: the battle's sound manager and the menu's sound player, with their sources and clips.
#pragma once

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace bm {

// The battle's "SoundManager" root: four looping weapon sources, a music source that does not loop,
// a pool of six one-shot sources, and the battle music clips. The caller sets the switch labels
// (textButtonSoundNormal / textButtonSoundTrack) on its SoundManager before the first frame.
SceneObject* BuildSoundManager(Engine& engine);

// The menu's "SoundSceneBegin" root: one effect source, one music source and the menu music.
SceneObject* BuildSoundSceneBegin(Engine& engine);

}  // namespace bm
