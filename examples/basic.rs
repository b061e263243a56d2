use stepforge::Stepforge;

#[derive(Stepforge)]
struct Server {
    host: String,
    #[builder(default = 8080)]
    port: u16,
    #[builder(default, setter(strip_option, into))]
    name: Option<String>,
    #[builder(setter(strip_bool))]
    verbose: bool,
}

fn main() {
    let server = Server::builder().host("localhost".to_string()).name("demo").verbose().build();
    println!("{}:{} name={:?} verbose={}", server.host, server.port, server.name, server.verbose);
}
