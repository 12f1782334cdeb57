#pragma once
// The backend controller: configures the backend client from the settings, initialises it
// once per game run and drives it every frame (queue, client-made failures, local data), and
// hands it the HTTP results. The client outlives the controller: a controller made again after
// a room restart drives the same client; a game restart makes the client anew from its file.
#include "platform/core/instance.h"
#include "services/backend_client.h"

class obj_backend_ctrl : public plat::Instance {
 public:
  void onCreate() override;
  void onAlarm(int index) override;
  void onEndUpdate() override;
  void onAsync(const plat::AsyncEvent& event) override;

 private:
  bool driving_ = false;  // false for a second controller: it only sets the fatal flag
};

// The client of this game run, made on first use.
backend::Client& backend_client();
// The client behind a backend operation: makes the backend controller first when none exists.
backend::Client& backend_ops();
// A room restart removes the controller but not the run's client, whose answers still come:
// makes the controller again (a placed instance of every room) once the client is set up.
void backend_ctrl_resume();
// Drops the client at a game restart; the next use reads its local data again.
void backend_forget_client();
// An HTTP result's async map as the client reads it.
plat::net::Response backend_response_of(const plat::json& data);
